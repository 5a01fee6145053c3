// The entries that the shipped data makes, counted the way the data is
// described: how many entries each dictionary has, where headwords and
// defaults come from, and what the fold leaves in the search values.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { buildEntry, cleanValue, DICTIONARY_SOURCES, type DictionaryEntry, type DictionaryId } from "@/lib/sources";

const ROOT = join(import.meta.dirname, "../..");
const ASSETS = join(ROOT, "gen/assets");

type Loaded = { id: DictionaryId; records: Record<string, unknown>[]; entries: DictionaryEntry[] };
let loaded: Loaded[] = [];

beforeAll(() => {
  const missing = DICTIONARY_SOURCES.some((source) => !existsSync(join(ASSETS, source.file)));
  if (missing) {
    execFileSync(join(ROOT, "node_modules/.bin/tsx"), ["tools/datagen/main.ts", "gen/assets"], {
      cwd: ROOT,
      stdio: "inherit",
      timeout: 600_000,
    });
  }
  loaded = DICTIONARY_SOURCES.map((source) => {
    const records = JSON.parse(readFileSync(join(ASSETS, source.file), "utf8")) as Record<string, unknown>[];
    return { id: source.id, records, entries: records.map((record, position) => buildEntry(source, record, position)) };
  });
}, 600_000);

function dictionary(id: DictionaryId): Loaded {
  return loaded.find((row) => row.id === id)!;
}

function count<T>(list: readonly T[], test: (item: T, at: number) => boolean): number {
  let n = 0;
  list.forEach((item, at) => (n += test(item, at) ? 1 : 0));
  return n;
}

const has = (record: Record<string, unknown>, member: string) => cleanValue(record[member]) !== undefined;

describe("entries of the shipped data", () => {
  it("run from english-sgaw-0 to governance-135, 127,398 in all, with unique ids", () => {
    const all = loaded.flatMap((row) => row.entries);
    expect(all.length).toBe(127_398);
    expect(all[0].id).toBe("english-sgaw-0");
    expect(all[all.length - 1].id).toBe("governance-135");
    expect(new Set(all.map((entry) => entry.id)).size).toBe(all.length);
  });

  // [id, entries, headword from chain member 1 / 2 / 3, "Untitled", default word class, default source]
  type Row = [DictionaryId, number, [number, number, number], number, number, number];
  const table: Row[] = [
    ["english-sgaw", 49_695, [49_693, 0, 0], 2, 3_222, 12_682],
    ["sgaw-english", 12_472, [12_455, 0, 0], 17, 12_465, 6_341],
    ["east-pwo", 13_700, [13_579, 118, 0], 3, 12_719, 13_700],
    ["west-pwo", 27_159, [17_097, 10_059, 3], 0, 10_101, 0],
    ["thesaurus", 22_293, [22_264, 0, 0], 29, 22_286, 0],
    ["medical", 1_100, [1_100, 0, 0], 0, 1_100, 0],
    ["geo", 417, [417, 0, 0], 0, 417, 0],
    ["political", 426, [426, 0, 0], 0, 426, 0],
    ["governance", 136, [136, 0, 0], 0, 136, 0],
  ];

  // Which member each headword chain tries, which holds the word class, and
  // which the source chain tries (none for east-pwo, whose source is fixed).
  const chains: { readonly [K in DictionaryId]: { headword: string[]; partOfSpeech: string; source: string[] } } = {
    "english-sgaw": { headword: ["word"], partOfSpeech: "verb", source: ["source"] },
    "sgaw-english": { headword: ["word"], partOfSpeech: "verb", source: ["book", "source"] },
    "east-pwo": { headword: ["English", "Ostrel"], partOfSpeech: "Word Class", source: [] },
    "west-pwo": { headword: ["word", "myanmar", "meaning"], partOfSpeech: "verb", source: ["source"] },
    thesaurus: { headword: ["word"], partOfSpeech: "verb", source: ["source"] },
    medical: { headword: ["word"], partOfSpeech: "verb", source: ["source"] },
    geo: { headword: ["word"], partOfSpeech: "verb", source: ["source"] },
    political: { headword: ["word"], partOfSpeech: "verb", source: ["source"] },
    governance: { headword: ["word"], partOfSpeech: "verb", source: ["source"] },
  };

  it.each(table)("%s: %i entries; headwords, defaults", (id, entries, fromMember, untitled, defaultClass, defaultSource) => {
    const row = dictionary(id);
    const chain = chains[id];
    const found = {
      entries: row.entries.length,
      fromMember: [0, 1, 2].map((m) =>
        count(row.records, (record) => m < chain.headword.length && has(record, chain.headword[m]) && chain.headword.slice(0, m).every((name) => !has(record, name))),
      ),
      untitled: count(row.entries, (entry) => entry.headword === "Untitled"),
      defaultClass: count(row.records, (record) => !has(record, chain.partOfSpeech)),
      defaultSource: count(row.records, (record) => chain.source.every((name) => !has(record, name))),
    };
    expect(found).toEqual({ entries, fromMember, untitled, defaultClass, defaultSource });
    // The entries agree with what the records say.
    const fallback = id === "medical" || id === "geo" || id === "political" || id === "governance" ? "term" : "word";
    expect(count(row.entries, (entry, at) => !has(row.records[at], chain.partOfSpeech) && entry.partOfSpeech === fallback)).toBe(defaultClass);
  });

  it("give 51 entries headed Untitled", () => {
    expect(count(loaded.flatMap((row) => row.entries), (entry) => entry.headword === "Untitled")).toBe(51);
  });

  it("take the east-pwo example translation from English 167 times and from Burmese 152 times", () => {
    const { records, entries } = dictionary("east-pwo");
    const fromEnglish = count(entries, (entry, at) => entry.exampleTranslation !== undefined && has(records[at], "English Example"));
    const fromBurmese = count(entries, (entry, at) => entry.exampleTranslation !== undefined && !has(records[at], "English Example"));
    expect({ fromEnglish, fromBurmese }).toEqual({ fromEnglish: 167, fromBurmese: 152 });
  });

  it("leave 14 sgaw-english, 19 thesaurus and 3 east-pwo entries without any optional field, and none elsewhere", () => {
    const optional = ["english", "burmese", "sgaw", "westPwo", "eastPwo", "definition", "englishDefinition", "pronunciation", "example", "exampleTranslation"];
    const bare = Object.fromEntries(
      loaded.map((row) => [row.id, count(row.entries, (entry) => optional.every((field) => !Object.hasOwn(entry, field)))]),
    );
    expect(bare).toEqual({
      "english-sgaw": 0, "sgaw-english": 14, "east-pwo": 3, "west-pwo": 0, thesaurus: 19,
      medical: 0, geo: 0, political: 0, governance: 0,
    });
  });

  it("hold no U+1065 U+103A in any folded search value", () => {
    const holding = loaded
      .flatMap((row) => row.entries)
      .filter((entry) => Object.values(entry.fields).some((values) => values.some((value) => value.includes("\u1065\u103A"))));
    expect(holding.map((entry) => entry.id)).toEqual([]);
  });
});
