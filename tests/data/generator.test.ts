// The generated sample data against the known shape of the shipped files:
// counts of records, members, values and forms of value, the layout, and what
// the normalisers make of it.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateDataFiles } from "../../tools/datagen/generate";
import { DICTIONARY_SOURCES, buildEntry } from "@/lib/sources";

type Json = Record<string, unknown>;
interface DataFile {
  text: string;
  records: Json[];
}

const SGAW_PAIR = "\u1065\u103a";
const AA_PAIR = "\u102c\u103a";
const SPACE_CLASS = "[\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff]";
const EDGE = new RegExp(`^${SPACE_CLASS}+|${SPACE_CLASS}+$`, "g");
const IS_SPACE = new RegExp(`^${SPACE_CLASS}$`);

/** The white space at both ends of a value, leading run then trailing run. */
function ends(v: string): string {
  let a = 0;
  while (a < v.length && IS_SPACE.test(v[a])) a++;
  if (a === v.length) return v;
  let b = v.length;
  while (b > a && IS_SPACE.test(v[b - 1])) b--;
  return v.slice(0, a) + v.slice(b);
}

function trimmed(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(EDGE, "");
}

function strings(file: DataFile, member: string): string[] {
  const out: string[] = [];
  for (const r of file.records) {
    const v = r[member];
    if (typeof v === "string") out.push(v);
  }
  return out;
}

function countWhere<T>(items: readonly T[], test: (item: T) => boolean): number {
  let n = 0;
  for (const item of items) if (test(item)) n++;
  return n;
}

function occurrences(text: string, needle: string): number {
  return text.split(needle).length - 1;
}

const files = new Map<string, DataFile>();
const file = (name: string): DataFile => {
  const f = files.get(name);
  if (!f) throw new Error(`${name} was not generated`);
  return f;
};

beforeAll(() => {
  for (const built of generateDataFiles()) {
    files.set(built.file, { text: built.text, records: JSON.parse(built.text) as Json[] });
  }
});

// file, records, bytes of the shipped file, members in stored order, the member that some records lack
const FILES: readonly [string, number, number, readonly string[], string | null, number][] = [
  ["cenglishtoostrel.json", 49_695, 11_867_983, ["word", "verb", "meaning", "mm_word", "const", "source"], "mm_word", 2_289],
  ["ostreltoenglish.json", 12_472, 3_330_918, ["word", "verb", "meaning", "const", "mm_word", "book"], "mm_word", 6_115],
  ["epod.json", 13_700, 3_408_911, ["Ostrel", "Word Class", "English", "Burmese", "Ostrel Example", "English Example", "Burmese Example"], null, 0],
  ["englishtopwo.json", 27_159, 5_573_916, ["word", "verb", "myanmar", "meaning", "source"], null, 0],
  ["thesaurus.json", 22_293, 13_713_528, ["word", "verb", "meaning", "const", "source"], null, 0],
  ["medical.json", 1_100, 278_857, ["word", "verb", "meaning", "mm_word", "const", "source"], null, 0],
  ["geo.json", 417, 119_198, ["word", "verb", "meaning", "mm_word", "const", "source"], null, 0],
  ["political.json", 426, 124_315, ["word", "verb", "meaning", "mm_word", "const", "source"], null, 0],
  ["zera.json", 136, 103_689, ["word", "word_english", "verb", "meaning", "english_meaning", "const", "source"], null, 0],
];

describe("files, records and layout", () => {
  it("writes the nine files in dictionary order with their record counts and about their sizes", () => {
    expect([...files.keys()]).toEqual(FILES.map(([name]) => name));
    let bytes = 0;
    for (const [name, records, size] of FILES) {
      const f = file(name);
      expect(f.records.length, name).toBe(records);
      const b = Buffer.byteLength(f.text, "utf8");
      expect(Math.abs(b - size) / size, `${name}: ${b} bytes`).toBeLessThan(0.15);
      bytes += b;
    }
    expect([...files.values()].reduce((n, f) => n + f.records.length, 0)).toBe(127_398);
    expect(Math.abs(bytes - 38_521_315) / 38_521_315, `${bytes} bytes in all`).toBeLessThan(0.1);
  });

  it("keeps every file's members in stored order, the optional member only where planned", () => {
    for (const [name, , , members, optional, withOptional] of FILES) {
      const full = members.join("|");
      const without = members.filter((m) => m !== optional).join("|");
      let holding = 0;
      const others = new Set<string>();
      for (const r of file(name).records) {
        const keys = Object.keys(r).join("|");
        if (keys === full) holding++;
        else others.add(keys);
      }
      expect(holding, name).toBe(optional ? withOptional : file(name).records.length);
      expect([...others], name).toEqual(optional ? [without] : []);
    }
  });

  it("writes one member to a line with CR LF, two- and four-space indents, a blank after each colon and four escapes only", () => {
    const line = /^(?:\[|\]|  \{|  \},?|    "[A-Za-z_ ]+": (?:null|\d+|"(?:[^"\\\u0000-\u001f]|\\["\\rn])*"),?)$/;
    for (const [name] of FILES) {
      const { text } = file(name);
      expect(text.charCodeAt(0), name).not.toBe(0xfeff);
      expect(text.startsWith("[\r\n  {\r\n    \""), name).toBe(true);
      expect(text.endsWith("\r\n  }\r\n]"), name).toBe(true);
      expect(/[^\r]\n|\r[^\n]/.test(text), `${name}: a line end that is not CR LF`).toBe(false);
      const bad = text.split("\r\n").filter((l) => !line.test(l));
      expect(bad.slice(0, 3), name).toEqual([]);
    }
    // Quotation marks and backslashes inside values are escaped, as in the shipped files.
    const all = [...files.values()].map((f) => f.text).join("");
    expect(all.includes('\\"')).toBe(true);
    expect(all.includes("\\\\")).toBe(true);
  });

  it("gives each record of its own different text, and repeats earlier records as often as the shipped files", () => {
    const repeats: Record<string, number> = {
      "cenglishtoostrel.json": 6_810, "thesaurus.json": 651, "epod.json": 264, "ostreltoenglish.json": 43,
      "englishtopwo.json": 8, "medical.json": 5, "geo.json": 1, "political.json": 1, "zera.json": 0,
    };
    for (const [name] of FILES) {
      const chunks = file(name).text.slice("[\r\n  {\r\n".length, -"\r\n  }\r\n]".length).split("\r\n  },\r\n  {\r\n");
      expect(chunks.length, name).toBe(file(name).records.length);
      expect(chunks.length - new Set(chunks).size, name).toBe(repeats[name]);
    }
  });
});

describe("member values", () => {
  // file, member, values once trimmed, JSON integers, JSON nulls
  const VALUES: readonly [string, string, number, number, number][] = [
    ["cenglishtoostrel.json", "word", 49_693, 0, 0],
    ["cenglishtoostrel.json", "verb", 46_473, 3, 0],
    ["cenglishtoostrel.json", "meaning", 49_660, 1, 0],
    ["cenglishtoostrel.json", "mm_word", 17, 0, 0],
    ["cenglishtoostrel.json", "const", 14_907, 0, 0],
    ["cenglishtoostrel.json", "source", 37_013, 0, 0],
    ["ostreltoenglish.json", "word", 12_455, 0, 0],
    ["ostreltoenglish.json", "verb", 7, 0, 0],
    ["ostreltoenglish.json", "meaning", 12_186, 0, 0],
    ["ostreltoenglish.json", "const", 0, 0, 0],
    ["ostreltoenglish.json", "mm_word", 266, 0, 0],
    ["ostreltoenglish.json", "book", 6_131, 0, 0],
    ["epod.json", "Ostrel", 13_697, 0, 3],
    ["epod.json", "Word Class", 981, 0, 12_719],
    ["epod.json", "English", 13_579, 0, 121],
    ["epod.json", "Burmese", 4_989, 0, 8_711],
    ["epod.json", "Ostrel Example", 272, 0, 13_428],
    ["epod.json", "English Example", 167, 0, 13_533],
    ["epod.json", "Burmese Example", 298, 0, 13_402],
    ["englishtopwo.json", "word", 17_097, 0, 0],
    ["englishtopwo.json", "verb", 17_058, 0, 0],
    ["englishtopwo.json", "myanmar", 22_958, 0, 0],
    ["englishtopwo.json", "meaning", 27_154, 0, 0],
    ["englishtopwo.json", "source", 27_159, 0, 0],
    ["thesaurus.json", "word", 22_264, 0, 0],
    ["thesaurus.json", "verb", 7, 0, 0],
    ["thesaurus.json", "meaning", 22_271, 0, 0],
    ["thesaurus.json", "const", 7, 0, 0],
    ["thesaurus.json", "source", 22_293, 0, 0],
    ...(["medical", "geo", "political"] as const).flatMap((id, k): [string, string, number, number, number][] => {
      const n = [1_100, 417, 426][k];
      return [
        [`${id}.json`, "word", n, 0, 0],
        [`${id}.json`, "verb", 0, 0, 0],
        [`${id}.json`, "meaning", n, 0, 0],
        [`${id}.json`, "mm_word", [720, 417, 426][k], 0, 0],
        [`${id}.json`, "const", [2, 0, 0][k], 0, 0],
        [`${id}.json`, "source", n, 0, 0],
      ];
    }),
    ...["word", "word_english", "meaning", "english_meaning", "source"].map((m): [string, string, number, number, number] => ["zera.json", m, 136, 0, 0]),
    ["zera.json", "verb", 0, 0, 0],
    ["zera.json", "const", 0, 0, 0],
  ];

  it("holds a value in as many records of each member as the shipped files, with their integers and nulls", () => {
    const actual = VALUES.map(([name, member]) => {
      const rs = file(name).records;
      return [
        name,
        member,
        countWhere(rs, (r) => trimmed(r[member]) !== ""),
        countWhere(rs, (r) => typeof r[member] === "number"),
        countWhere(rs, (r) => r[member] === null),
      ];
    });
    expect(actual).toEqual(VALUES);
    // Integers are small and non-negative; epod.json writes a blank as null, never as an empty string.
    for (const r of file("cenglishtoostrel.json").records) {
      for (const v of [r.verb, r.meaning]) if (typeof v === "number") expect(Number.isInteger(v) && v >= 0 && v < 10).toBe(true);
    }
    expect(countWhere(file("epod.json").records, (r) => Object.values(r).includes(""))).toBe(0);
  });

  it("has records that hold nothing but a source, and epod.json records null in every member", () => {
    const onlySource = (name: string, source: string): number =>
      countWhere(file(name).records, (r) => trimmed(r[source]) !== "" && Object.keys(r).every((k) => k === source || trimmed(r[k]) === ""));
    expect(onlySource("ostreltoenglish.json", "book")).toBe(14);
    expect(onlySource("thesaurus.json", "source")).toBe(19);
    expect(countWhere(file("epod.json").records, (r) => Object.values(r).every((v) => v === null))).toBe(3);
  });

  it("surrounds values only with blanks, CR and LF, in the places and numbers of the shipped files", () => {
    const odd: string[] = [];
    for (const [name, , , members] of FILES) {
      for (const member of members) {
        for (const v of strings(file(name), member)) {
          const e = ends(v);
          if (!/^[ \r\n]*$/.test(e)) odd.push(`${name} ${member}: ${JSON.stringify(e)}`);
        }
      }
    }
    expect(odd).toEqual([]);
    const blankOnly = (name: string, member: string): number => countWhere(strings(file(name), member), (v) => v !== "" && trimmed(v) === "");
    const allBlankOnly = FILES.reduce((n, [name, , , members]) => n + members.reduce((m, member) => m + blankOnly(name, member), 0), 0);
    expect(countWhere(strings(file("cenglishtoostrel.json"), "const"), (v) => v === " ")).toBe(12_682);
    expect(countWhere(strings(file("cenglishtoostrel.json"), "word"), (v) => v === " ")).toBe(2);
    expect(allBlankOnly).toBe(12_684);
    const endsInSpace = (v: string): boolean => trimmed(v) !== "" && /[ \r\n]$/.test(v);
    expect(countWhere(strings(file("cenglishtoostrel.json"), "word"), endsInSpace)).toBe(15_641);
    expect(countWhere(strings(file("zera.json"), "source"), endsInSpace)).toBe(136);
  });

  it("breaks lines inside values with CR LF or a lone LF only where the shipped files do", () => {
    // file, member, values with CR LF inside, values with a lone LF inside
    const expected: [string, string, number, number][] = [
      ["cenglishtoostrel.json", "meaning", 1_825, 351],
      ["ostreltoenglish.json", "word", 0, 2],
      ["ostreltoenglish.json", "meaning", 0, 4_354],
      ["medical.json", "word", 0, 10],
      ["medical.json", "meaning", 0, 60],
      ["medical.json", "mm_word", 0, 16],
      ["political.json", "word", 0, 1],
      ["political.json", "meaning", 0, 3],
      ["zera.json", "meaning", 0, 1],
      ["zera.json", "english_meaning", 0, 2],
    ];
    const actual: [string, string, number, number][] = [];
    for (const [name, , , members] of FILES) {
      for (const member of members) {
        const inner = strings(file(name), member).map(trimmed);
        const crlf = countWhere(inner, (v) => v.includes("\r\n"));
        const lf = countWhere(inner, (v) => /(^|[^\r])\n/.test(v));
        expect(countWhere(inner, (v) => /\r(?!\n)|[\t\u2028\u2029]/.test(v)), `${name} ${member}`).toBe(0);
        expect(countWhere(inner, (v) => v.includes("\r\n") && /(^|[^\r])\n/.test(v)), `${name} ${member}`).toBe(0);
        if (crlf + lf > 0) actual.push([name, member, crlf, lf]);
      }
    }
    expect(actual).toEqual(expected);
    expect(countWhere(strings(file("medical.json"), "word").concat(strings(file("medical.json"), "meaning"), strings(file("medical.json"), "mm_word")), (v) => trimmed(v).includes("\n"))).toBe(86);
  });

  it("starts 17 values with U+200C and one with U+200B, in the members that do so in the shipped files", () => {
    const starts: [string, string, number, number][] = [];
    for (const [name, , , members] of FILES) {
      for (const member of members) {
        const vs = strings(file(name), member);
        const zwnj = countWhere(vs, (v) => v.startsWith("\u200c"));
        const zwsp = countWhere(vs, (v) => v.startsWith("\u200b"));
        if (zwnj + zwsp > 0) starts.push([name, member, zwnj, zwsp]);
      }
    }
    expect(starts.map(([n, m]) => `${n} ${m}`).sort()).toEqual(
      ["epod.json Burmese", "englishtopwo.json myanmar", "englishtopwo.json verb", "englishtopwo.json word"].sort(),
    );
    expect(starts.reduce((n, s) => n + s[2], 0)).toBe(17);
    expect(starts.reduce((n, s) => n + s[3], 0)).toBe(1);
    // Both also stand inside some values.
    const inside = (zw: string): number =>
      [...files.values()].reduce((n, f) => n + countWhere(f.text.split("\r\n"), (l) => l.includes(zw, l.indexOf(": \"") + 4)), 0);
    expect(inside("\u200b")).toBeGreaterThan(0);
    expect(inside("\u200c")).toBeGreaterThan(0);
  });

  it("stores values out of Normalization Form C as often as the shipped files, with asat before dot below and U+1025 U+102E", () => {
    const notNfc = (name: string, member: string): number => countWhere(strings(file(name), member), (v) => v.normalize("NFC") !== v);
    expect(notNfc("epod.json", "Ostrel")).toBe(2_926);
    expect(notNfc("englishtopwo.json", "myanmar")).toBe(1_111);
    let elsewhere = 0;
    for (const [name, , , members] of FILES) {
      for (const member of members) {
        if ((name === "epod.json" && member === "Ostrel") || (name === "englishtopwo.json" && member === "myanmar")) continue;
        const n = notNfc(name, member);
        expect(n, `${name} ${member}`).toBeLessThanOrEqual(100);
        elsewhere += n;
      }
    }
    expect(elsewhere).toBeGreaterThan(0);
    const myanmar = file("englishtopwo.json").text;
    expect(myanmar.includes("\u103a\u1037")).toBe(true);
    expect(myanmar.includes("\u1025\u102e")).toBe(true);
  });

  it("writes the two asat pairs as often as the shipped files", () => {
    // file, U+1065 U+103A, U+102C U+103A (null: no fixed figure, but rare)
    const pairs: [string, number, number | null][] = [
      ["thesaurus.json", 58_260, null],
      ["cenglishtoostrel.json", 33_112, null],
      ["englishtopwo.json", 13, 1_579],
      ["epod.json", 0, 611],
    ];
    for (const [name, sgaw, aa] of pairs) {
      const { text } = file(name);
      expect(occurrences(text, SGAW_PAIR), name).toBe(sgaw);
      if (aa === null) expect(occurrences(text, AA_PAIR), name).toBeLessThan(sgaw / 50);
      else expect(occurrences(text, AA_PAIR), name).toBe(aa);
    }
  });

  it("reaches the longest values of the shipped files and no further", () => {
    const longest = (name: string, member: string): [number, number] => {
      const lengths = file(name).records.map((r) => trimmed(r[member]).length);
      return [Math.max(...lengths), countWhere(lengths, (n) => n > 1_000)];
    };
    expect(longest("thesaurus.json", "meaning")).toEqual([10_911, 76]);
    expect(longest("ostreltoenglish.json", "meaning")).toEqual([3_633, 68]);
    expect(longest("cenglishtoostrel.json", "meaning")).toEqual([977, 0]);
    expect(longest("englishtopwo.json", "myanmar")).toEqual([635, 0]);
    expect(longest("epod.json", "English")).toEqual([114, 0]);
    const words = FILES.filter(([, , , m]) => m.includes("word")).map(([name]) => longest(name, "word")[0]);
    expect(Math.max(...words)).toBe(177);
  });

  it("writes Latin, Greek and Myanmar text of the Basic Multilingual Plane only", () => {
    const allowed = /^[\r\n\u0020-\u007e\u00c0-\u024f\u0300-\u036f\u0370-\u03ff\u1000-\u109f\u200b\u200c]*$/;
    for (const [name] of FILES) {
      const { text } = file(name);
      expect(allowed.test(text), name).toBe(true);
    }
    expect(/[\u1000-\u109f]/.test(trimmed(file("ostreltoenglish.json").records.find((r) => /[\u1000-\u109f]/.test(String(r.meaning)))?.meaning))).toBe(true);
  });
});

describe("what the normalisers make of the data", () => {
  const source = (id: string) => {
    const s = DICTIONARY_SOURCES.find((d) => d.id === id);
    if (!s) throw new Error(id);
    return s;
  };
  const OPTIONAL = ["english", "burmese", "sgaw", "westPwo", "eastPwo", "definition", "englishDefinition", "pronunciation", "example", "exampleTranslation"] as const;

  it("gives the headwords, word classes and sources of the shipped data", () => {
    // id, entries, headword from each member of its chain, "Untitled", default word class, default source, no optional field
    const expected: [string, number, number[], number, number, number, number][] = [
      ["english-sgaw", 49_695, [49_693], 2, 3_222, 12_682, 0],
      ["sgaw-english", 12_472, [12_455], 17, 12_465, 6_341, 14],
      ["east-pwo", 13_700, [13_579, 118], 3, 12_719, 13_700, 3],
      ["west-pwo", 27_159, [17_097, 10_059, 3], 0, 10_101, 0, 0],
      ["thesaurus", 22_293, [22_264], 29, 22_286, 0, 19],
      ["medical", 1_100, [1_100], 0, 1_100, 0, 0],
      ["geo", 417, [417], 0, 417, 0, 0],
      ["political", 426, [426], 0, 426, 0, 0],
      ["governance", 136, [136], 0, 136, 0, 0],
    ];
    const chains: Record<string, string[]> = { "east-pwo": ["english", "eastPwo"], "west-pwo": ["english", "burmese", "westPwo"], thesaurus: ["sgaw"], "sgaw-english": ["sgaw"], governance: ["sgaw"] };
    const fixedSource: Record<string, string> = {
      "english-sgaw": "Anglo\u2013Ostrel Dictionary", "sgaw-english": "Ostrel\u2013English Dictionary", "east-pwo": "Eastern Pwo Ostrel Dictionary",
      "west-pwo": "Myanmar\u2013Pwo\u2013English Dictionary", thesaurus: "Ostrel Thesaurus", medical: "Ostrel Dictionary data", geo: "Ostrel Dictionary data",
      political: "Ostrel Dictionary data", governance: "Dudazavova governance terms",
    };
    const actual = expected.map(([id]) => {
      const s = source(id);
      const entries = file(s.file).records.map((r, i) => buildEntry(s, r, i));
      const chain = chains[id] ?? ["english"];
      const from = chain.map(() => 0);
      let untitled = 0;
      for (const e of entries) {
        const k = chain.findIndex((f) => (e as unknown as Record<string, unknown>)[f] === e.headword);
        if (k >= 0) from[k]++;
        else if (e.headword === "Untitled") untitled++;
      }
      const defaultClass = id === "medical" || id === "geo" || id === "political" || id === "governance" ? "term" : "word";
      return [
        id,
        entries.length,
        from,
        untitled,
        countWhere(entries, (e) => e.partOfSpeech === defaultClass),
        countWhere(entries, (e) => e.source === fixedSource[id]),
        countWhere(entries, (e) => OPTIONAL.every((f) => e[f] === undefined)),
      ];
    });
    expect(actual).toEqual(expected);
  });

  it("takes the East Pwo example translation from the English example 167 times and from the Burmese one 152 times", () => {
    const s = source("east-pwo");
    const records = file(s.file).records;
    const entries = records.map((r, i) => buildEntry(s, r, i));
    const fromEnglish = countWhere(entries, (e) => e.exampleTranslation !== undefined && e.exampleTranslation === trimmed(records[Number(e.id.slice(9))]["English Example"]));
    const fromBurmese = countWhere(entries, (e) => e.exampleTranslation !== undefined && e.exampleTranslation === trimmed(records[Number(e.id.slice(9))]["Burmese Example"]));
    expect([fromEnglish, fromBurmese]).toEqual([167, 152]);
  });
});

describe("determinism", () => {
  let dir = "";
  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("writes the same bytes from the command line, in a process of its own, as in this one", () => {
    dir = mkdtempSync(join(tmpdir(), "datagen-"));
    const root = fileURLToPath(new URL("../..", import.meta.url));
    const out = execFileSync(join(root, "node_modules/.bin/tsx"), [join(root, "tools/datagen/main.ts"), dir], { encoding: "utf8" });
    expect(out.trim().split("\n")).toHaveLength(1);
    for (const [name] of FILES) {
      expect(readFileSync(join(dir, name)).equals(Buffer.from(file(name).text, "utf8")), name).toBe(true);
    }
  });
});
