// The fast search over the generated data against the plain rules, for
// queries drawn from the data itself, as a user would type them.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { foldText } from "@/lib/fold";
import type { DictionaryOptionId, LanguageOptionId } from "@/lib/options";
import { computeResults, prepareSearch, type SearchInputs } from "@/lib/search";
import { buildEntry, DICTIONARY_SOURCES, type DictionaryEntry } from "@/lib/sources";
import { referenceResults } from "../web/search-reference";

const ROOT = join(import.meta.dirname, "../..");
const ASSETS = join(ROOT, "gen/assets");
let entries: DictionaryEntry[] = [];

beforeAll(() => {
  if (DICTIONARY_SOURCES.some((source) => !existsSync(join(ASSETS, source.file)))) {
    execFileSync(join(ROOT, "node_modules/.bin/tsx"), ["tools/datagen/main.ts", "gen/assets"], { cwd: ROOT, stdio: "inherit" });
  }
  entries = DICTIONARY_SOURCES.flatMap((source) =>
    (JSON.parse(readFileSync(join(ASSETS, source.file), "utf8")) as unknown[]).map((record, position) =>
      buildEntry(source, record, position),
    ),
  );
}, 600_000);

/** Beginnings of folded values of every `step`-th entry, 1 to 4 characters long, and a few odd ones. */
function sampleQueries(step: number): string[] {
  const queries = new Set<string>(["zzzzzz", "term", "untitled", "\u102C\u103A", "é", "a b"]);
  for (let i = 0; i < entries.length; i += step) {
    const values = [entries[i].headword, ...Object.values(entries[i].fields).flat()];
    const value = foldText(values[i % values.length]);
    const chars = [...value];
    const from = (i >> 3) % Math.max(1, chars.length);
    const query = foldText(chars.slice(from, from + 1 + (i % 4)).join(""));
    if (query !== "") queries.add(query);
  }
  return [...queries];
}

describe("search over the generated data", () => {
  it("gives the plain rules' results for queries drawn from the data", () => {
    prepareSearch(entries);
    const queries = sampleQueries(6_007);
    const cases: [DictionaryOptionId, LanguageOptionId][] = [
      ["all", "all"],
      ["all", "sgaw"],
      ["west-pwo", "all"],
      ["east-pwo", "english"],
    ];
    const ids = (list: readonly DictionaryEntry[]) => list.map((entry) => entry.id);
    for (const deferredQuery of queries) {
      for (const [dictionaryFilter, searchLanguage] of cases) {
        const input: SearchInputs = {
          entries, dictionaryFilter, searchLanguage, deferredQuery,
          viewMode: "browse", savedIds: [], recentIds: [],
        };
        const fast = ids(computeResults(input));
        const plain = ids(referenceResults(input));
        expect({ deferredQuery, dictionaryFilter, searchLanguage, fast }).toEqual({ deferredQuery, dictionaryFilter, searchLanguage, fast: plain });
      }
    }
  });
});
