import { describe, expect, it } from "vitest";
import { buildEntry, cleanValue, DICTIONARY_SOURCES, type DictionaryId, type DictionarySource, type EntryFields } from "@/lib/sources";

function source(id: DictionaryId): DictionarySource {
  const found = DICTIONARY_SOURCES.find((row) => row.id === id);
  if (!found) throw new Error(`no source ${id}`);
  return found;
}

describe("cleanValue", () => {
  const edgeSpaces = [
    "\u0009", "\u000A", "\u000B", "\u000C", "\u000D", "\u0020", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF",
  ];

  it.each(edgeSpaces.map((space) => [space.codePointAt(0)!.toString(16), space]))(
    "trims U+%s at both ends and reads it alone as no value",
    (_hex, space) => {
      expect(cleanValue(`${space}${space}abc${space}`)).toBe("abc");
      expect(cleanValue(`\u1000${space}`)).toBe("\u1000");
      expect(cleanValue(`${space}\u1000`)).toBe("\u1000");
      expect(cleanValue(space)).toBeUndefined();
      expect(cleanValue(`a${space}b`)).toBe(`a${space}b`);
    },
  );

  it.each([
    ["blank at both ends", " a" + " ".repeat(40_000) + "b ", "a" + " ".repeat(40_000) + "b"],
    ["line breaks at both ends", "\n" + "x\t".repeat(40_000) + "\n", "x\t".repeat(39_999) + "x"],
    ["blank at the start only", " " + "a ".repeat(40_000), "a ".repeat(39_999) + "a"],
  ])("keeps a long inner run of white space and cuts only the ends (%s)", (_name, value, expected) => {
    expect(cleanValue(value)).toBe(expected);
  });

  it.each([
    ["U+0085", "\u0085"],
    ["U+200B", "\u200B"],
    ["U+200C", "\u200C"],
    ["U+200D", "\u200D"],
    ["U+180E", "\u180E"],
  ])("keeps %s, which is not white space here", (_name, mark) => {
    expect(cleanValue(`${mark}abc${mark}`)).toBe(`${mark}abc${mark}`);
    expect(cleanValue(` ${mark} `)).toBe(mark);
  });

  it.each<[string, unknown, string | undefined]>([
    ["missing", undefined, undefined],
    ["null", null, undefined],
    ["empty text", "", undefined],
    ["blank and line breaks", " \r\n ", undefined],
    ["zero", 0, "0"],
    ["one", 1, "1"],
    ["larger integer", 40213, "40213"],
    ["negative zero", -0, "0"],
    ["huge integer, digits not exponent", 1e21, "1000000000000000000000"],
    ["huge integer, shortest digits, not its binary value", 1e23, "100000000000000000000000"],
    ["huge integer with several digits", 1.2345e25, "12345000000000000000000000"],
    ["negative huge integer", -3.5e22, "-35000000000000000000000"],
    ["largest number", Number.MAX_VALUE, "17976931348623157" + "0".repeat(292)],
    ["integer just below 1e21", 999999999999999900000, "999999999999999900000"],
    ["fraction", 2.5, "2.5"],
    ["true", true, "true"],
    ["false", false, "false"],
    ["text 0", "0", "0"],
    ["inner CR LF kept", " \r\na\r\nb \n", "a\r\nb"],
    ["inner lone LF kept", "a\nb", "a\nb"],
    ["not NFC, kept as stored", "e\u0301", "e\u0301"],
    ["array", ["a"], undefined],
    ["object", { a: 1 }, undefined],
  ])("%s", (_name, value, expected) => {
    expect(cleanValue(value)).toBe(expected);
  });
});

describe("DICTIONARY_SOURCES", () => {
  it("lists the nine dictionaries in order with their labels and files", () => {
    expect(DICTIONARY_SOURCES.map(({ id, label, file }) => [id, label, file])).toEqual([
      ["english-sgaw", "English \u2013 Sgaw Ostrel", "cenglishtoostrel.json"],
      ["sgaw-english", "Sgaw Ostrel \u2013 English", "ostreltoenglish.json"],
      ["east-pwo", "English \u2013 East Pwo Ostrel", "epod.json"],
      ["west-pwo", "English \u2013 West Pwo Ostrel", "englishtopwo.json"],
      ["thesaurus", "Ostrel Thesaurus", "thesaurus.json"],
      ["medical", "Ostrel Medical", "medical.json"],
      ["geo", "Geographical & Environmental", "geo.json"],
      ["political", "Political Terms", "political.json"],
      ["governance", "Dudazavova Governance Book", "zera.json"],
    ]);
  });

  it("shares one normaliser among the three term lists", () => {
    const [medical, geo, political] = ["medical", "geo", "political"].map((id) => source(id as DictionaryId).normalize);
    expect(geo).toBe(medical);
    expect(political).toBe(medical);
    expect(source("governance").normalize).not.toBe(medical);
  });
});

// Each chain: the members tried in order, then the fixed text if any.
type Chain = { readonly members: readonly string[]; readonly fixed?: string };
type ChainTable = { readonly [K in keyof EntryFields]?: Chain };

const TERM_LIST: ChainTable = {
  headword: { members: ["word"], fixed: "Untitled" },
  partOfSpeech: { members: ["verb"], fixed: "term" },
  english: { members: ["word"] },
  burmese: { members: ["mm_word"] },
  sgaw: { members: ["meaning"] },
  pronunciation: { members: ["const"] },
  source: { members: ["source"], fixed: "Ostrel Dictionary data" },
};

const CHAINS: { readonly [K in DictionaryId]: ChainTable } = {
  "english-sgaw": {
    headword: { members: ["word"], fixed: "Untitled" },
    partOfSpeech: { members: ["verb"], fixed: "word" },
    english: { members: ["word"] },
    sgaw: { members: ["meaning"] },
    pronunciation: { members: ["const"] },
    source: { members: ["source"], fixed: "Anglo\u2013Ostrel Dictionary" },
  },
  "sgaw-english": {
    headword: { members: ["word"], fixed: "Untitled" },
    partOfSpeech: { members: ["verb"], fixed: "word" },
    english: { members: ["meaning"] },
    sgaw: { members: ["word"] },
    pronunciation: { members: ["const"] },
    source: { members: ["book", "source"], fixed: "Ostrel\u2013English Dictionary" },
  },
  "east-pwo": {
    headword: { members: ["English", "Ostrel"], fixed: "Untitled" },
    partOfSpeech: { members: ["Word Class"], fixed: "word" },
    english: { members: ["English"] },
    burmese: { members: ["Burmese"] },
    eastPwo: { members: ["Ostrel"] },
    example: { members: ["Ostrel Example"] },
    exampleTranslation: { members: ["English Example", "Burmese Example"] },
    source: { members: [], fixed: "Eastern Pwo Ostrel Dictionary" },
  },
  "west-pwo": {
    headword: { members: ["word", "myanmar", "meaning"], fixed: "Untitled" },
    partOfSpeech: { members: ["verb"], fixed: "word" },
    english: { members: ["word"] },
    burmese: { members: ["myanmar"] },
    westPwo: { members: ["meaning"] },
    source: { members: ["source"], fixed: "Myanmar\u2013Pwo\u2013English Dictionary" },
  },
  thesaurus: {
    headword: { members: ["word"], fixed: "Untitled" },
    partOfSpeech: { members: ["verb"], fixed: "word" },
    sgaw: { members: ["word"] },
    definition: { members: ["meaning"] },
    pronunciation: { members: ["const"] },
    source: { members: ["source"], fixed: "Ostrel Thesaurus" },
  },
  medical: TERM_LIST,
  geo: TERM_LIST,
  political: TERM_LIST,
  governance: {
    headword: { members: ["word"], fixed: "Untitled" },
    partOfSpeech: { members: ["verb"], fixed: "term" },
    english: { members: ["word_english"] },
    sgaw: { members: ["word"] },
    definition: { members: ["meaning"] },
    englishDefinition: { members: ["english_meaning"] },
    source: { members: ["source"], fixed: "Dudazavova governance terms" },
  },
};

// Every member name of every file, and a few that differ only in case.
const ALL_MEMBERS = [
  "word", "verb", "meaning", "mm_word", "const", "source", "book", "myanmar", "word_english", "english_meaning",
  "Ostrel", "Word Class", "English", "Burmese", "Ostrel Example", "English Example", "Burmese Example",
  "english", "burmese", "Source", "Word class",
];

const BLANKS: readonly unknown[] = [undefined, null, "", " ", " \r\n\t", "\u3000\uFEFF"];

function recordWith(values: Record<string, unknown>): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(values)) if (value !== undefined) record[name] = value;
  return record;
}

const chainCases = Object.entries(CHAINS).flatMap(([id, table]) =>
  Object.entries(table).flatMap(([field, chain]) =>
    Array.from({ length: chain!.members.length + 1 }, (_, given) => ({
      id: id as DictionaryId,
      field: field as keyof EntryFields,
      chain: chain!,
      given,
    })),
  ),
);

describe("normalisers", () => {
  it.each(chainCases)("$id $field with the first $given members blank", ({ id, field, chain, given }) => {
    const values: Record<string, unknown> = {};
    chain.members.forEach((name, m) => {
      values[name] = m < given ? BLANKS[(m + given) % BLANKS.length] : `  v-${name}\n`;
    });
    const fields = source(id).normalize(recordWith(values));
    const expected = given < chain.members.length ? `v-${chain.members[given]}` : chain.fixed;
    if (expected === undefined) expect(Object.hasOwn(fields, field)).toBe(false);
    else expect(fields[field]).toBe(expected);
  });

  it.each(DICTIONARY_SOURCES.map((row) => [row.id, row]))(
    "%s sets exactly the fields of its table, in entry order, and no others",
    (id, row) => {
      const record = Object.fromEntries(ALL_MEMBERS.map((name) => [name, `v-${name}`]));
      const fields = row.normalize(record);
      const expectedKeys = Object.keys(CHAINS[id as DictionaryId]);
      expect(new Set(Object.keys(fields))).toEqual(new Set(expectedKeys));
      expect(Object.values(fields).every((value) => typeof value === "string" && value !== "")).toBe(true);
    },
  );

  it.each([
    ["a string", "word"],
    ["a number", 7],
    ["a boolean", true],
    ["an array", ["word", "x"]],
    ["an empty object", {}],
  ])("reads %s element as a record without members", (_name, element) => {
    for (const row of DICTIONARY_SOURCES) {
      const table = CHAINS[row.id];
      const fixed = Object.fromEntries(
        Object.entries(table).flatMap(([field, chain]) => (chain!.fixed === undefined ? [] : [[field, chain!.fixed]])),
      );
      expect(row.normalize(element)).toEqual(fixed);
    }
  });

  it("fails on a null element, for every dictionary", () => {
    for (const row of DICTIONARY_SOURCES) expect(() => row.normalize(null)).toThrow(TypeError);
  });

  it("does not read members inherited from the prototype", () => {
    const record = Object.create({ word: "inherited" }) as Record<string, unknown>;
    expect(source("english-sgaw").normalize(record).headword).toBe("Untitled");
  });

  it.each<[DictionaryId, Record<string, unknown>, Partial<EntryFields>]>([
    ["english-sgaw", { word: "go", verb: 0, meaning: 0 }, { partOfSpeech: "0", sgaw: "0" }],
    ["english-sgaw", { word: " ", meaning: "x" }, { headword: "Untitled", english: undefined }],
    ["english-sgaw", { word: "\u200Cabc" }, { headword: "\u200Cabc", english: "\u200Cabc" }],
    ["east-pwo", { English: null, Ostrel: " ပွ " }, { headword: "ပွ", eastPwo: "ပွ", english: undefined }],
    ["west-pwo", { word: "", myanmar: "", meaning: "mw" }, { headword: "mw", westPwo: "mw", burmese: undefined }],
    ["sgaw-english", { word: "w", book: "" }, { source: "Ostrel\u2013English Dictionary" }],
    ["governance", { word: "w", const: "ignored" }, { pronunciation: undefined }],
    ["thesaurus", { word: "w", mm_word: "ignored" }, { burmese: undefined }],
  ])("%s %j", (id, record, expected) => {
    const fields = source(id).normalize(record);
    for (const [field, value] of Object.entries(expected)) {
      if (value === undefined) expect(Object.hasOwn(fields, field)).toBe(false);
      else expect(fields[field as keyof EntryFields]).toBe(value);
    }
  });

  it("gives an east-pwo record null in every member only its fixed texts", () => {
    const record = Object.fromEntries(
      ["Ostrel", "Word Class", "English", "Burmese", "Ostrel Example", "English Example", "Burmese Example"].map((n) => [n, null]),
    );
    expect(source("east-pwo").normalize(record)).toEqual({
      headword: "Untitled",
      partOfSpeech: "word",
      source: "Eastern Pwo Ostrel Dictionary",
    });
  });
});

describe("buildEntry", () => {
  it("makes ids from the dictionary id and the position, without leading zeros", () => {
    expect(buildEntry(source("english-sgaw"), { word: "a" }, 0).id).toBe("english-sgaw-0");
    const entry = buildEntry(source("geo"), { word: "a" }, 12);
    expect(entry.id).toBe("geo-12");
    expect(entry.sourceId).toBe("geo");
  });

  it("gives identical records entries that differ only in id", () => {
    const record = { word: "Same", verb: "n", meaning: "x", source: "s" };
    const first = buildEntry(source("medical"), record, 3);
    const second = buildEntry(source("medical"), { ...record }, 4);
    expect(second.id).toBe("medical-4");
    expect({ ...second, id: first.id }).toEqual(first);
  });

  it("holds exactly the normalised fields, the ids and the search values", () => {
    const entry = buildEntry(source("east-pwo"), { English: " Fire ", Ostrel: "မ\u1065\u103A", "Word Class": "n" }, 5);
    expect(entry).toEqual({
      headword: "Fire",
      partOfSpeech: "n",
      english: "Fire",
      eastPwo: "မ\u1065\u103A",
      source: "Eastern Pwo Ostrel Dictionary",
      id: "east-pwo-5",
      sourceId: "east-pwo",
      fields: { english: ["fire", "n"], eastPwo: ["မ\u102C\u103A"] },
    });
    expect(Object.keys(entry)).toEqual(["headword", "partOfSpeech", "english", "eastPwo", "source", "id", "sourceId", "fields"]);
  });

  it("propagates the failure of a null element", () => {
    expect(() => buildEntry(source("thesaurus"), null, 0)).toThrow(TypeError);
  });
});
