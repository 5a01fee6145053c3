import { afterEach, describe, expect, it, vi } from "vitest";
import { computeResults, prepareSearchInSlices, type SearchInputs } from "@/lib/search";
import { collationOf, compareHeadwords, searchIndex } from "@/lib/search-index";
import { buildEntry, DICTIONARY_SOURCES, type DictionaryEntry } from "@/lib/sources";

/**
 * Enough entries for the preparation to take many pieces (and for the sort of
 * headwords to merge several runs), with headwords that repeat, differ only in
 * case or accent, and mix scripts.
 */
function manyEntries(): DictionaryEntry[] {
  const stems = ["water", "Water", "wáter", "cafe", "caf\u00E9", "\u1011\u1036", "\u1065\u103A", "Ab", "ab", "a-b", "IJ", ""];
  return Array.from({ length: 3000 }, (_, i) => {
    const word = `${stems[i % stems.length]}${i % 7 === 0 ? "" : String.fromCharCode(97 + (i % 23))}${i % 5}`;
    return buildEntry(DICTIONARY_SOURCES[i % 2 === 0 ? 0 : 3], { word, meaning: `m${i % 11} ${word}`, verb: i % 3 ? "n" : "" }, i);
  });
}

const inputs = (entries: readonly DictionaryEntry[], deferredQuery: string): SearchInputs => ({
  entries,
  dictionaryFilter: "all",
  viewMode: "browse",
  savedIds: [],
  recentIds: [],
  searchLanguage: "all",
  deferredQuery,
});

const QUERIES = ["w", "wa", "water", "a", "caf", "\u1011", "m1", "ij"];

/** A scheduler that runs nothing by itself: the test runs the queued slices. */
function manualTurns() {
  const queue: (() => void)[] = [];
  return {
    schedule: (run: () => void) => void queue.push(run),
    runOne: () => queue.shift()?.(),
    get pending() {
      return queue.length;
    },
  };
}

/** The same results, each list searched with an index of its own. */
function reference(entries: readonly DictionaryEntry[], query: string): string[] {
  return computeResults(inputs(entries.slice(), query)).map((entry) => entry.id);
}

afterEach(() => vi.unstubAllGlobals());

describe("prepareSearchInSlices", () => {
  it("spreads the preparation over many slices and leaves places that follow the collation", () => {
    const entries = manyEntries();
    const turns = manualTurns();
    prepareSearchInSlices(entries, turns.schedule, 0);
    let slices = 0;
    while (turns.pending > 0) {
      turns.runOne();
      slices++;
    }
    expect(slices).toBeGreaterThan(10);
    const index = searchIndex(entries);
    expect(index.collation).toBeDefined();
    const places = collationOf(index);
    for (let i = 0; i < entries.length; i += 7) {
      for (let j = 0; j < entries.length; j += 13) {
        const order = Math.sign(compareHeadwords(entries[i].headword, entries[j].headword));
        expect(Math.sign(places[i] - places[j])).toBe(order);
      }
    }
  });

  it.each([
    ["before the first slice", 0],
    ["after a few slices", 3],
    ["midway", 40],
  ])("gives the same results to a query that comes %s, and then goes on to the end", (_name, before) => {
    const entries = manyEntries();
    const turns = manualTurns();
    prepareSearchInSlices(entries, turns.schedule, 0);
    for (let k = 0; k < before; k++) turns.runOne();
    for (const query of QUERIES) {
      expect(computeResults(inputs(entries, query)).map((entry) => entry.id)).toEqual(reference(entries, query));
    }
    while (turns.pending > 0) turns.runOne();
    for (const query of QUERIES) {
      expect(computeResults(inputs(entries, query)).map((entry) => entry.id)).toEqual(reference(entries, query));
    }
  });

  it("marks its first and its last slice, and stops when told", () => {
    const mark = vi.fn();
    vi.stubGlobal("performance", { now: () => 0, mark });
    const turns = manualTurns();
    const stop = prepareSearchInSlices(manyEntries(), turns.schedule, 0);
    turns.runOne();
    turns.runOne();
    expect(mark.mock.calls).toEqual([["ostrel:search-prepare-start"]]);
    stop();
    turns.runOne();
    expect(turns.pending).toBe(0);

    const finished = manualTurns();
    prepareSearchInSlices(manyEntries(), finished.schedule, 0);
    while (finished.pending > 0) finished.runOne();
    expect(mark.mock.calls.slice(1)).toEqual([["ostrel:search-prepare-start"], ["ostrel:search-prepared"]]);
  });
});
