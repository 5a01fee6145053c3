import { RESULT_PAGE_SIZE, searchResults } from "./search";
import { preparation, searchIndex, type PendingWork } from "./search-index";
import type { DictionaryEntry } from "./sources";

/*
 * The search run ahead of the first keystroke, for the script engine's sake:
 * it compiles a function for speed only after the function has run a while,
 * so without this the first keystroke after loading would run the whole
 * search in its slowest form. The searches go over a small sample of the
 * entries, many times, so that each piece of the work is short (a search over
 * every entry, slow as it is before it is compiled, would hold the page for a
 * frame or more) while the functions still run as often as in one search over
 * every entry. Their results are thrown away; the entries' own index is not
 * touched.
 */

/** Folded queries that take each way through a search: one unit and more, Latin and Myanmar script. */
export const WARM_QUERIES = ["e", "en", "\u1000", "\u1000\u1031"] as const;

/** The most entries in the sample: a search over it costs a few milliseconds before it is compiled. */
export const WARM_SAMPLE = 8192;

/**
 * Every how-manyth entry stands in the sample, so that every dictionary and
 * both scripts are in it; the sample is searched this many times per query,
 * about as much work as one search over every entry.
 */
function sampleStep(count: number): number {
  return Math.max(1, Math.ceil(count / WARM_SAMPLE));
}

/** The entries searched while warming: every sampleStep-th, in data order. */
export function warmSample(entries: readonly DictionaryEntry[]): DictionaryEntry[] {
  const step = sampleStep(entries.length);
  const sample: DictionaryEntry[] = [];
  for (let i = 0; i < entries.length; i += step) sample.push(entries[i]);
  return sample;
}

/**
 * The warming as work in pieces: the sample's own index (made in pieces too),
 * then the queries over it, one search a piece.
 */
export function* warmSearchWork(entries: readonly DictionaryEntry[]): PendingWork {
  if (entries.length === 0) return;
  const sample = warmSample(entries);
  yield* preparation(searchIndex(sample));
  const rounds = sampleStep(entries.length);
  for (let round = 0; round < rounds; round++) {
    for (const deferredQuery of WARM_QUERIES) {
      const list = searchResults({
        entries: sample,
        dictionaryFilter: "all",
        viewMode: "browse",
        savedIds: [],
        recentIds: [],
        searchLanguage: "all",
        deferredQuery,
      });
      list.take(RESULT_PAGE_SIZE);
      yield;
    }
  }
}
