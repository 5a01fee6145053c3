import { describe, expect, it } from "vitest";
import { computeResults, type SearchInputs } from "@/lib/search";
import { searchIndex } from "@/lib/search-index";
import { buildEntry, DICTIONARY_SOURCES, type DictionaryEntry } from "@/lib/sources";
import { WARM_SAMPLE, warmSample, warmSearchWork } from "@/lib/warm-search";

/** `perSource` entries of every dictionary, joined in the order of the source table. */
function joinedEntries(perSource: number): DictionaryEntry[] {
  return DICTIONARY_SOURCES.flatMap((source) =>
    Array.from({ length: perSource }, (_, i) => {
      const word = `${i % 2 ? "en" : "\u1000\u1031"}${String.fromCharCode(97 + (i % 26))}${i}`;
      return buildEntry(source, { word, meaning: `e${i % 13}`, verb: "n" }, i);
    }),
  );
}

function inputs(entries: readonly DictionaryEntry[], deferredQuery: string): SearchInputs {
  return { entries, dictionaryFilter: "all", viewMode: "browse", savedIds: [], recentIds: [], searchLanguage: "all", deferredQuery };
}

describe("warmSample", () => {
  it("spreads a long list's sample over every dictionary, in data order, within the sample's size", () => {
    const entries = joinedEntries(1500);
    const sample = warmSample(entries);
    expect(sample.length).toBeLessThanOrEqual(WARM_SAMPLE);
    expect(sample.length).toBeGreaterThan(WARM_SAMPLE / 2);
    const positions = sample.map((entry) => entries.indexOf(entry));
    expect(positions).toEqual([...positions].sort((a, b) => a - b));
    expect(new Set(sample.map((entry) => entry.sourceId))).toEqual(new Set(DICTIONARY_SOURCES.map((source) => source.id)));
  });

  it("takes a list no longer than the sample whole", () => {
    const entries = joinedEntries(10);
    expect(warmSample(entries)).toEqual(entries);
    expect(warmSample([])).toEqual([]);
  });
});

describe("warmSearchWork", () => {
  it("runs in many pieces, leaves the list's own index unmade and its results unchanged", () => {
    const entries = joinedEntries(1500);
    const before = ["e", "en", "\u1000"].map((query) => computeResults(inputs(entries, query)).map((entry) => entry.id));
    const work = warmSearchWork(entries);
    let pieces = 0;
    while (!work.next().done) pieces++;
    // One search a piece at least, for every query and round.
    expect(pieces).toBeGreaterThan(4 * Math.ceil(entries.length / WARM_SAMPLE));
    expect(searchIndex(entries).texts).toBeUndefined();
    expect(["e", "en", "\u1000"].map((query) => computeResults(inputs(entries, query)).map((entry) => entry.id))).toEqual(before);
  });

  it("does nothing for an empty list", () => {
    expect(warmSearchWork([]).next().done).toBe(true);
  });
});
