import { afterEach, describe, expect, it, vi } from "vitest";
import { foldText } from "@/lib/fold";
import { LANGUAGE_OPTIONS, type DictionaryOptionId, type LanguageOptionId } from "@/lib/options";
import {
  computeResults,
  growVisibleCount,
  matchRank,
  prepareSearch,
  prepareSearchInSlices,
  resetVisibleCount,
  RESULT_PAGE_SIZE,
  searchResults,
  type SearchInputs,
} from "@/lib/search";
import { compareHeadwords } from "@/lib/collation";
import { indexRequest } from "@/lib/index-request";
import { collatedOrder, preparation, searchIndex } from "@/lib/search-index";
import { buildEntry, DICTIONARY_SOURCES, type DictionaryEntry, type DictionaryId } from "@/lib/sources";
import { stubDefaultLowerCaseLocale } from "./locale-stub";
import { referenceRank, referenceResults } from "./search-reference";

function source(id: DictionaryId) {
  return DICTIONARY_SOURCES.find((row) => row.id === id)!;
}

/** Entries of one dictionary from records, positions counted from `from`. */
function entriesOf(id: DictionaryId, records: readonly object[], from = 0): DictionaryEntry[] {
  return records.map((record, k) => buildEntry(source(id), record, from + k));
}

function inputs(entries: readonly DictionaryEntry[], over: Partial<SearchInputs> = {}): SearchInputs {
  return {
    entries,
    dictionaryFilter: "all",
    viewMode: "browse",
    savedIds: [],
    recentIds: [],
    searchLanguage: "all",
    deferredQuery: "",
    ...over,
  };
}

const ids = (list: readonly DictionaryEntry[]) => list.map((entry) => entry.id);

describe("RESULT_PAGE_SIZE and visibleCount", () => {
  it("resets to one page and grows by pages up to the result count", () => {
    expect(RESULT_PAGE_SIZE).toBe(250);
    expect(resetVisibleCount()).toBe(250);
    let visible = resetVisibleCount();
    for (let growth = 0; growth < 508; growth++) visible = growVisibleCount(visible, 127_398);
    expect(visible).toBe(127_250);
    expect(growVisibleCount(visible, 127_398)).toBe(127_398);
    expect(growVisibleCount(127_398, 127_398)).toBe(127_398);
  });

  it.each([
    [250, 0, 0],
    [250, 260, 260],
    [250, 500, 500],
    [250, 10_000, 500],
    [600, 300, 300],
  ])("grows %i with %i results to %i", (visible, count, grown) => {
    expect(growVisibleCount(visible, count)).toBe(grown);
  });
});

describe("matchRank", () => {
  // An east-pwo entry carries english, burmese, sgaw (its example) and eastPwo;
  // a west-pwo entry carries westPwo.
  const [eastPwo] = entriesOf("east-pwo", [
    { English: "Water", "Word Class": "noun", Burmese: "ရေ", Ostrel: "ထံ", "Ostrel Example": "ထံကဲ", "English Example": "cold water" },
  ]);
  const [westPwo] = entriesOf("west-pwo", [{ word: "fire", myanmar: "မီး", meaning: "မူ\u1065\u103A" }]);

  const languages = LANGUAGE_OPTIONS.map((option) => option.id);
  type Row = [string, DictionaryEntry, string, Partial<Record<LanguageOptionId, number>>, number];
  // Expected rank per language; languages not listed take the default in the last column.
  const table: Row[] = [
    ["headword equal", eastPwo, "water", {}, 0],
    ["headword equal, in folded form", eastPwo, foldText("  WATER "), {}, 0],
    ["headword beginning", eastPwo, "wat", {}, 1],
    ["headword inside counts only through a value", eastPwo, "ater", { all: 4, english: 4 }, 5],
    ["value equal", eastPwo, "noun", { all: 2, english: 2 }, 5],
    ["value beginning", eastPwo, "cold", { all: 3, english: 3 }, 5],
    ["value inside", eastPwo, "old wat", { all: 4, english: 4 }, 5],
    ["burmese value", eastPwo, "ရေ", { all: 2, burmese: 2 }, 5],
    ["example under sgaw and eastPwo", eastPwo, "ထံက", { all: 3, sgaw: 3, eastPwo: 3 }, 5],
    ["eastPwo word equal, example begins", eastPwo, "ထံ", { all: 2, sgaw: 3, eastPwo: 2 }, 5],
    ["nothing", eastPwo, "zebra", {}, 5],
    ["west pwo value found by the other pair", westPwo, "မူ\u102C\u103A", { all: 2, westPwo: 2 }, 5],
    ["west pwo headword beats the values", westPwo, "f", {}, 1],
    ["a language the entry lacks leaves only the headword", westPwo, "fire", {}, 0],
  ];

  it.each(table)("%s", (_name, entry, query, perLanguage, otherwise) => {
    for (const language of languages) {
      const expected = perLanguage[language] ?? otherwise;
      expect([language, matchRank(entry, language, query)]).toEqual([language, expected]);
      expect(referenceRank(entry, language, query)).toBe(expected);
    }
  });

  it("ranks entries without a headword by the text Untitled", () => {
    const [untitled] = entriesOf("thesaurus", [{ meaning: "x" }]);
    expect(matchRank(untitled, "all", foldText("UNTITLED"))).toBe(0);
    expect(matchRank(untitled, "burmese", foldText("Unti"))).toBe(1);
  });

  it("finds default word classes as English values", () => {
    const [medical] = entriesOf("medical", [{ word: "Aspirin", meaning: "x" }]);
    const [thesaurus] = entriesOf("thesaurus", [{ word: "ကို" }]);
    expect(matchRank(medical, "all", "term")).toBe(2);
    expect(matchRank(medical, "english", "term")).toBe(2);
    expect(matchRank(medical, "sgaw", "term")).toBe(5);
    expect(matchRank(thesaurus, "english", "word")).toBe(2);
    expect(matchRank(thesaurus, "burmese", "word")).toBe(5);
  });
});

describe("computeResults", () => {
  // Two dictionaries, with a headword shared across them and one within.
  const english = entriesOf("english-sgaw", [
    { word: "bank", meaning: "ထံ\u1065\u103A" },
    { word: "Bank", verb: "n" },
    { word: "abandon", meaning: "x" },
    { word: "bank", meaning: "y" },
  ]);
  const medical = entriesOf("medical", [{ word: "bank", meaning: "blood bank" }, { word: "ankle", meaning: "x" }]);
  const entries = [...english, ...medical];

  it("lists every entry in data order without a query", () => {
    const results = computeResults(inputs(entries));
    expect(results).toEqual(entries);
    expect(results[0]).toBe(entries[0]);
  });

  it("narrows every view by dictionary", () => {
    expect(ids(computeResults(inputs(entries, { dictionaryFilter: "medical" })))).toEqual(["medical-0", "medical-1"]);
    const saved = ["medical-1", "english-sgaw-2"];
    expect(ids(computeResults(inputs(entries, { viewMode: "saved", savedIds: saved, dictionaryFilter: "medical" })))).toEqual([
      "medical-1",
    ]);
    const recent = ["medical-1", "english-sgaw-2", "medical-0"];
    expect(ids(computeResults(inputs(entries, { viewMode: "recent", recentIds: recent, dictionaryFilter: "medical" })))).toEqual([
      "medical-1",
      "medical-0",
    ]);
  });

  it("lists saved words in data order and recent words in recency order, ignoring unknown ids", () => {
    const list = ["medical-1", "nope-3", "english-sgaw-2", "english-sgaw-02", "geo-0", "english-sgaw-0"];
    expect(ids(computeResults(inputs(entries, { viewMode: "saved", savedIds: list })))).toEqual([
      "english-sgaw-0",
      "english-sgaw-2",
      "medical-1",
    ]);
    expect(ids(computeResults(inputs(entries, { viewMode: "recent", recentIds: list })))).toEqual([
      "medical-1",
      "english-sgaw-2",
      "english-sgaw-0",
    ]);
  });

  it("lists a recent id that a stored list repeats once, where it is most recent", () => {
    const recentIds = ["english-sgaw-1", "medical-0", "english-sgaw-1"];
    expect(ids(computeResults(inputs(entries, { viewMode: "recent", recentIds })))).toEqual(["english-sgaw-1", "medical-0"]);
  });

  it.each<[string, Partial<SearchInputs>]>([
    ["an unknown dictionary", { dictionaryFilter: "nope" as DictionaryOptionId }],
    ["no saved words", { viewMode: "saved" }],
    ["no recent words", { viewMode: "recent", deferredQuery: "bank" }],
    ["a query that matches nothing", { deferredQuery: "zzz" }],
    ["an unknown language", { deferredQuery: "blood", searchLanguage: "latin" as LanguageOptionId }],
  ])("gives an empty list for %s", (_name, over) => {
    expect(computeResults(inputs(entries, over))).toEqual([]);
  });

  it("orders by rank, then headword by collation, ties in data order", () => {
    const results = computeResults(inputs(entries, { deferredQuery: "bank" }));
    // Rank 0: the three "bank" headwords and "Bank"; "bank" sorts before "Bank".
    // Rank 4: "blood bank" of medical-0 holds "bank" but medical-0 is rank 0 already.
    expect(ids(results)).toEqual(["english-sgaw-0", "english-sgaw-3", "medical-0", "english-sgaw-1"]);
  });

  it("keeps recency order for ties in the recent view and still sorts by rank", () => {
    const recentIds = ["medical-0", "english-sgaw-3", "english-sgaw-2", "english-sgaw-0"];
    const results = computeResults(inputs(entries, { viewMode: "recent", recentIds, deferredQuery: "ban" }));
    // Three "bank" headwords begin with it (rank 1, most recent first); "abandon" only holds it (rank 4).
    expect(ids(results)).toEqual(["medical-0", "english-sgaw-3", "english-sgaw-0", "english-sgaw-2"]);
  });

  it("finds a query inside a headword only through a value that holds it", () => {
    expect(ids(computeResults(inputs(entries, { deferredQuery: "ank" })))).toEqual([
      "medical-1", // headword "ankle" begins with it
      "english-sgaw-0", "english-sgaw-3", "medical-0", "english-sgaw-1", // "bank" inside their english value
    ]);
    expect(ids(computeResults(inputs(entries, { deferredQuery: "ank", searchLanguage: "burmese" })))).toEqual(["medical-1"]);
  });

  it("matches the Sgaw pair with the common one", () => {
    const query = foldText("ထံ\u102C\u103A");
    expect(ids(computeResults(inputs(entries, { deferredQuery: query, searchLanguage: "sgaw" })))).toEqual(["english-sgaw-0"]);
  });

  it("sorts by the headword as stored, not as folded", () => {
    const list = entriesOf("english-sgaw", [{ word: "b x" }, { word: "B x" }, { word: "a x" }, { word: "Á x" }, { word: "A x" }]);
    const results = computeResults(inputs(list, { deferredQuery: "x" }));
    const expected = list.map((entry) => entry.headword).sort((a, b) => a.localeCompare(b));
    expect(results.map((entry) => entry.headword)).toEqual(expected);
  });
});

describe("computeResults under a Turkish default locale", () => {
  let restore: (() => void) | undefined;
  afterEach(() => restore?.());

  it("finds words that begin with capital I by a capital I, not by a small i", () => {
    restore = stubDefaultLowerCaseLocale("tr");
    const entries = entriesOf("english-sgaw", [{ word: "Istanbul" }, { word: "ink" }]);
    expect(ids(computeResults(inputs(entries, { deferredQuery: foldText("Is") })))).toEqual(["english-sgaw-0"]);
    expect(ids(computeResults(inputs(entries, { deferredQuery: foldText("is") })))).toEqual([]);
    expect(ids(computeResults(inputs(entries, { deferredQuery: foldText("i") })))).toEqual(["english-sgaw-1"]);
  });
});

// ---- The fast search against the plain one, over a large random fixture ----

function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Few, short pieces so that prefixes, equal values and equal headwords abound.
const PIECES = ["a", "an", "b", "Ba", "é", "e\u0301", "ka", " ", "-", "က", "\u1065\u103A", "\u102C\u103A", "\u103A\u1037", "ခ", "ို", "I"];

function fixture(size: number, seed: number): DictionaryEntry[] {
  const next = random(seed);
  const text = (max: number) => {
    const length = Math.floor(next() * max);
    let value = "";
    for (let k = 0; k < length; k++) value += PIECES[Math.floor(next() * PIECES.length)];
    return next() < 0.15 ? "" : value;
  };
  const all = ["word", "verb", "meaning", "mm_word", "const", "source", "book", "myanmar", "English", "Ostrel", "Burmese",
    "Word Class", "Ostrel Example", "English Example", "Burmese Example", "word_english", "english_meaning"];
  const entries: DictionaryEntry[] = [];
  let position = 0;
  for (const row of DICTIONARY_SOURCES) {
    const count = Math.floor(size / DICTIONARY_SOURCES.length);
    for (let k = 0; k < count; k++) {
      const record = Object.fromEntries(all.map((name) => [name, text(name === "verb" ? 2 : 5)]));
      entries.push(buildEntry(row, record, position++));
    }
  }
  return entries;
}

function queriesFor(entries: readonly DictionaryEntry[], seed: number, count: number): string[] {
  const next = random(seed);
  const queries = new Set<string>(["a", "an", "b", "word", "term", "untitled", "\u1000", "\u102C\u103A", "zz"]);
  while (queries.size < count) {
    const entry = entries[Math.floor(next() * entries.length)];
    const values = [entry.headword, ...Object.values(entry.fields).flat()];
    const value = foldText(values[Math.floor(next() * values.length)]);
    const start = Math.floor(next() * value.length);
    const query = foldText(value.slice(start, start + 1 + Math.floor(next() * 4)));
    if (query !== "") queries.add(query);
  }
  return [...queries];
}

describe("computeResults where the index could go wrong", () => {
  // Ties of rank and headword across and within dictionaries, a text-less
  // headword, combining marks on their own, Myanmar and Latin mixed.
  const entries = [
    ...entriesOf("english-sgaw", [
      { word: "tie", meaning: "\u1011\u1036" },
      { word: "Tie", meaning: "tie" },
      { word: "", meaning: "untitled thing" },
      { word: "\u1011\u1036\u1037", meaning: "\u1037" },
      { word: "tie", meaning: "x" },
    ]),
    ...entriesOf("medical", [{ word: "tie", meaning: "tie" }, { meaning: "\u0301 alone" }, { word: "tied", meaning: "a tie" }]),
    // In the joined headwords, "ti" runs on into "edge".
    ...entriesOf("geo", [{ word: "ti", meaning: "x" }, { word: "edge", meaning: "x" }]),
  ];
  const recentIds = [entries[5].id, entries[0].id, entries[4].id, entries[1].id];
  const cases: [string, Partial<SearchInputs>][] = [
    ["ties of rank and headword", { deferredQuery: "tie" }],
    ["ties in the recent view", { deferredQuery: "tie", viewMode: "recent", recentIds }],
    ["ties in one dictionary", { deferredQuery: "ti", dictionaryFilter: "medical" }],
    ["a query of one combining mark", { deferredQuery: "\u0301" }],
    ["a Myanmar mark by itself", { deferredQuery: "\u1037" }],
    ["a query longer than any value", { deferredQuery: "tie".repeat(40) }],
    ["the text-less headword", { deferredQuery: "untitled" }],
    ["the beginning of Untitled", { deferredQuery: "unt", searchLanguage: "sgaw" }],
    ["a short headword that runs on into the next one", { deferredQuery: "tied" }],
  ];
  it.each(cases)("%s", (_name, over) => {
    for (const list of [entries.slice(), entries.slice().reverse()]) {
      const input = inputs(list, over);
      const expected = ids(referenceResults(input));
      expect(ids(computeResults(input))).toEqual(expected);
      // Read in pieces, as the screen grows the list, the same order.
      const results = searchResults(input);
      expect(results.count).toBe(expected.length);
      expect(ids(results.take(2))).toEqual(expected.slice(0, 2));
      expect(ids(results.take(expected.length + 5))).toEqual(expected);
      expect(ids(results.take(1))).toEqual(expected.slice(0, 1));
    }
  });
});

describe("computeResults agrees with the plain rules", () => {
  const entries = fixture(6_000, 7);
  const queries = queriesFor(entries, 11, 30);
  const languages = LANGUAGE_OPTIONS.map((option) => option.id);
  const someIds = [...entries].filter((_, i) => i % 37 === 0).map((entry) => entry.id);

  it("in every view, dictionary and language, before, during and after the preparation", () => {
    // Some lists must be long enough to take the packed sort.
    expect(Math.max(...queries.map((q) => referenceResults(inputs(entries, { deferredQuery: q })).length))).toBeGreaterThan(2000);
    // A list this long is searched with what its preparation has made so far:
    // nothing (every entry compared, the first results picked by headword;
    // some headwords maybe folded already), the headword order and joined
    // values alone, or everything.
    const unprepared = entries.slice();
    const halfway = entries.slice();
    const texts = preparation(searchIndex(halfway), false);
    while (!texts.next().done);
    // Part of the headwords folded on their way to the worker.
    const handing = entries.slice();
    const folded = (searchIndex(handing).foldedHeadwords = new Array<string>(handing.length));
    indexRequest(handing, 1000, 4000, "en-US", folded);
    prepareSearch(entries);
    expect([searchIndex(unprepared).texts, searchIndex(halfway).collated]).toEqual([undefined, undefined]);
    for (const list of [unprepared, handing, halfway, entries]) {
      for (const deferredQuery of queries) {
        for (const searchLanguage of languages) {
          const cases: Partial<SearchInputs>[] = [
            {},
            { dictionaryFilter: "west-pwo" },
            { viewMode: "saved", savedIds: someIds },
            { viewMode: "recent", recentIds: [...someIds].reverse() },
          ];
          for (const over of cases) {
            const input = inputs(list, { deferredQuery, searchLanguage, ...over });
            const expected = ids(referenceResults(input));
            expect(ids(computeResults(input))).toEqual(expected);
            expect(ids(searchResults(input).take(RESULT_PAGE_SIZE))).toEqual(expected.slice(0, RESULT_PAGE_SIZE));
          }
        }
      }
    }
  });

  it("with the dictionaries one after another and interleaved", () => {
    const next = random(3);
    const shuffled = entries.map((entry) => ({ entry, key: next() })).sort((a, b) => a.key - b.key).map(({ entry }) => entry);
    for (const deferredQuery of ["", ...queries.slice(0, 12)]) {
      for (const dictionaryFilter of ["all", "east-pwo", "governance"] as DictionaryOptionId[]) {
        for (const list of [shuffled, entries]) {
          const input = inputs(list, { deferredQuery, dictionaryFilter });
          expect(ids(computeResults(input))).toEqual(ids(referenceResults(input)));
        }
      }
    }
  });

  it("answers a changed array afresh rather than from what it kept", () => {
    const list = entries.slice(0, 3000);
    computeResults(inputs(list, { deferredQuery: "a" }));
    list.reverse();
    const input = inputs(list, { deferredQuery: "a" });
    expect(ids(computeResults(input))).toEqual(ids(referenceResults(input)));
  });
});

describe("computeResults while typing", () => {
  // Later queries start from what earlier ones found: a word typed key by
  // key and taken back, the language or the dictionary changed midway.
  const entries = fixture(4_000, 13);
  const typed = (word: string) => {
    const chars = [...word];
    const forward = chars.map((_, n) => chars.slice(0, n + 1).join(""));
    return [...forward, ...forward.slice(0, -1).reverse()];
  };
  const words = ["anbaka", "ba a-b", "\u1000\u1065\u103A\u1000\u1001", "ei\u0301a"].map(foldText);
  const sequences: [string, (step: number) => Partial<SearchInputs>][] = [
    ["as typed", () => ({})],
    ["in one language, then every one", (step) => ({ searchLanguage: step % 4 < 2 ? "english" : "all" })],
    ["in one dictionary, then all", (step) => ({ dictionaryFilter: step % 3 === 0 ? "west-pwo" : "all" })],
  ];

  it.each(sequences)("%s", (_name, over) => {
    prepareSearch(entries);
    const lists: [SearchInputs, ReturnType<typeof searchResults>][] = [];
    let step = 0;
    for (const word of words) {
      for (const deferredQuery of typed(word)) {
        const input = inputs(entries, { deferredQuery, ...over(step++) });
        const list = searchResults(input);
        const expected = ids(referenceResults(input));
        expect(list.count).toBe(expected.length);
        expect(ids(list.take(RESULT_PAGE_SIZE))).toEqual(expected.slice(0, RESULT_PAGE_SIZE));
        lists.push([input, list]);
      }
    }
    // Lists made earlier read the same after the searches that followed.
    for (const [input, list] of lists.filter((_, k) => k % 5 === 0)) expect(ids(list.take(list.count))).toEqual(ids(referenceResults(input)));
  });
});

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
  return computeResults(inputs(entries.slice(), { deferredQuery: query })).map((entry) => entry.id);
}

describe("prepareSearchInSlices", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("spreads the preparation over many slices and leaves an order that follows the collation", () => {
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
    expect(index.collated).toBeDefined();
    const order = [...collatedOrder(index)];
    expect([...order].sort((a, b) => a - b)).toEqual(entries.map((_, i) => i));
    // Each next entry follows the collation, and among equal headwords data order.
    for (let j = 1; j < order.length; j++) {
      const [a, b] = [order[j - 1], order[j]];
      const compared = compareHeadwords(entries[a].headword, entries[b].headword);
      expect(compared < 0 || (compared === 0 && a < b)).toBe(true);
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
      expect(computeResults(inputs(entries, { deferredQuery: query })).map((entry) => entry.id)).toEqual(reference(entries, query));
    }
    while (turns.pending > 0) turns.runOne();
    for (const query of QUERIES) {
      expect(computeResults(inputs(entries, { deferredQuery: query })).map((entry) => entry.id)).toEqual(reference(entries, query));
    }
  });

  it("answers queries on a long list before its index by comparing entries, folding each headword once, and keeps no folds once the index is made", () => {
    const few = manyEntries();
    const entries = [...few, ...few].map((entry, i) => buildEntry(source(i % 2 === 0 ? "english-sgaw" : "west-pwo"), { word: entry.headword, meaning: entry.english ?? "" }, i));
    for (const query of [...QUERIES, ...QUERIES]) {
      expect(computeResults(inputs(entries, { deferredQuery: query })).map((entry) => entry.id)).toEqual(reference(entries, query));
    }
    const index = searchIndex(entries);
    expect(index.texts).toBeUndefined();
    expect(index.foldedHeadwords).toEqual(entries.map((entry) => foldText(entry.headword)));
    const turns = manualTurns();
    prepareSearchInSlices(entries, turns.schedule, 0, false);
    while (turns.pending > 0) turns.runOne();
    expect(index.foldedHeadwords).toBeUndefined();
    for (const query of QUERIES) {
      expect(computeResults(inputs(entries, { deferredQuery: query })).map((entry) => entry.id)).toEqual(reference(entries, query));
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
