import type { DictionaryOptionId, LanguageOptionId } from "./options";
import { foldText } from "./fold";
import { markMoment } from "./marks";
import type { LanguageKey } from "./search-fields";
import {
  BYTE_SET_WORDS,
  collationOf,
  compareHeadwords,
  dictionarySpan,
  encodeText,
  entryAt,
  foldedTexts,
  joinedValues,
  KEYS,
  positionOfId,
  preparation,
  searchIndex,
  SEPARATOR,
  type SearchIndex,
} from "./search-index";
import type { DictionaryEntry } from "./sources";

/** Which list the screen shows: the whole dictionary, the saved words or the recent words. */
export type ViewMode = "browse" | "saved" | "recent";

/** Results rendered at first and added each time the list asks for more. */
export const RESULT_PAGE_SIZE = 250;

/**
 * 0: headword equals the query; 1: headword begins with it; 2, 3, 4: a
 * candidate value equals it, begins with it, holds it elsewhere; 5: no match.
 */
export type MatchRank = 0 | 1 | 2 | 3 | 4 | 5;

export const NO_MATCH: MatchRank = 5;

export interface SearchInputs {
  /** Every loaded entry in data order. */
  readonly entries: readonly DictionaryEntry[];
  readonly dictionaryFilter: DictionaryOptionId;
  readonly viewMode: ViewMode;
  /** Saved ids in the order of saving. */
  readonly savedIds: readonly string[];
  /** Recently viewed ids, most recent first. */
  readonly recentIds: readonly string[];
  readonly searchLanguage: LanguageOptionId;
  /** The folded search text; empty means no search. */
  readonly deferredQuery: string;
}

/** The one key whose values are candidates, `null` for every key, `undefined` for none. */
function candidateKey(searchLanguage: LanguageOptionId): LanguageKey | null | undefined {
  if (searchLanguage === "all") return null;
  return (KEYS as readonly string[]).includes(searchLanguage) ? searchLanguage : undefined;
}

function headwordRank(folded: string, query: string): MatchRank {
  if (folded === query) return 0;
  return folded.startsWith(query) ? 1 : NO_MATCH;
}

/** The best of `best` and the ranks of `values`; values can rank no better than 2. */
function valuesRank(values: readonly string[] | undefined, query: string, best: MatchRank): MatchRank {
  if (values === undefined) return best;
  for (let v = 0; v < values.length; v++) {
    const value = values[v];
    if (value === query) return 2;
    if (best > 3 && value.startsWith(query)) best = 3;
    else if (best > 4 && value.includes(query)) best = 4;
  }
  return best;
}

function rankOf(folded: string, entry: DictionaryEntry, key: LanguageKey | null | undefined, query: string): MatchRank {
  const rank = headwordRank(folded, query);
  // Candidate values can only rank 2 or worse, so a headword match settles it.
  if (rank <= 1 || key === undefined) return rank;
  const fields = entry.fields;
  if (key !== null) return valuesRank(fields[key], query, rank);
  let best = rank;
  for (let k = 0; k < KEYS.length && best > 2; k++) best = valuesRank(fields[KEYS[k]], query, best);
  return best;
}

/**
 * How well one entry matches a non-empty folded query in the chosen search
 * language. The headword counts in every language, but only when it equals
 * or begins with the query; anything inside it is found through the values.
 */
export function matchRank(entry: DictionaryEntry, searchLanguage: LanguageOptionId, query: string): MatchRank {
  return rankOf(foldText(entry.headword), entry, candidateKey(searchLanguage), query);
}

/** Positions of the saved or recent words of the chosen dictionary, in the view's order. */
function listPositions(index: SearchIndex, input: SearchInputs): number[] {
  const { entries } = index;
  const { dictionaryFilter } = input;
  const every = dictionaryFilter === "all";
  const saved = input.viewMode === "saved";
  const seen = new Set<number>();
  const positions: number[] = [];
  // A stored list may repeat an id; the word is listed once (in the recent
  // view where it was seen most recently).
  for (const id of saved ? input.savedIds : input.recentIds) {
    const position = positionOfId(index, id);
    if (position === undefined || seen.has(position)) continue;
    if (!every && entries[position].sourceId !== dictionaryFilter) continue;
    seen.add(position);
    positions.push(position);
  }
  // Saved words are listed in data order, not in the order of saving.
  if (saved) positions.sort((a, b) => a - b);
  return positions;
}

/** Ranks of the entries of one span of the browse view; NO_MATCH where an entry does not match. */
function browseRanks(index: SearchIndex, key: LanguageKey | null | undefined, query: string, span: readonly [number, number]): Uint8Array {
  const { entries } = index;
  const { folded, firstUnits, plain, plainPositions } = foldedTexts(index);
  const [first, end] = span;
  const ranks = new Uint8Array(entries.length).fill(NO_MATCH);

  const unit = query.charCodeAt(0);
  for (let i = first; i < end; i++) {
    if (firstUnits[i] !== unit) continue;
    const headword = folded[i];
    if (headword === query) ranks[i] = 0;
    else if (headword.startsWith(query)) ranks[i] = 1;
  }

  const encoded = encodeText(query);
  // A query without a one-byte form holds a character that no one-byte
  // value holds: only the values of plain entries (ranked below) can match.
  if (key !== undefined && encoded !== undefined) {
    const { text, starts, valueStarts, valueFrom, byteSets } = joinedValues(index, key ?? "all");
    const length = encoded.length;
    const encodedUnit = encoded.charCodeAt(0);
    /** 2 or 3 when one of the entry's values equals or begins with the query, else 4. */
    const valueRank = (i: number): MatchRank => {
      let rank: MatchRank = 4;
      for (let v = valueFrom[i]; v < valueFrom[i + 1]; v++) {
        const start = valueStarts[v];
        if (text.charCodeAt(start) !== encodedUnit || !text.startsWith(encoded, start)) continue;
        if (text.charCodeAt(start + length) === SEPARATOR) return 2;
        rank = 3;
      }
      return rank;
    };
    if (length === 1) {
      // One character: the entries that hold it are known without a search.
      const word = encodedUnit >>> 5;
      const bit = 1 << (encodedUnit & 31);
      for (let i = first; i < end; i++) {
        if (ranks[i] > 2 && (byteSets[i * BYTE_SET_WORDS + word] & bit) !== 0) ranks[i] = Math.min(ranks[i], valueRank(i));
      }
    } else {
      // One search through every entry's part at once finds the entries
      // that hold the query; each is looked at once, and the search goes on
      // from the next entry. Only their values can equal or begin with it.
      const base = starts[first];
      const range = text.slice(base, starts[end]);
      let i = first;
      for (let at = range.indexOf(encoded); at >= 0; ) {
        i = entryAt(starts, base + at, i);
        if (ranks[i] > 2) ranks[i] = Math.min(ranks[i], valueRank(i));
        at = range.indexOf(encoded, starts[i + 1] - base);
      }
    }
  }

  for (const i of plainPositions) {
    if (i >= first && i < end && plain[i] === 1) ranks[i] = rankOf(folded[i], entries[i], key, query);
  }
  return ranks;
}

/**
 * The result list for the chosen dictionary, view, language and query:
 * without a query the view itself; with one, the matching entries by rank,
 * then by headword in the default locale's collation, ties in view order.
 */
export function computeResults(input: SearchInputs): DictionaryEntry[] {
  const { entries, dictionaryFilter, deferredQuery: query } = input;
  const browse = input.viewMode !== "saved" && input.viewMode !== "recent";
  if (browse && query === "" && dictionaryFilter === "all") return entries.slice();
  const index = searchIndex(entries);
  const key = candidateKey(input.searchLanguage);

  if (!browse) {
    const matched: number[] = [];
    const ranks: MatchRank[] = [];
    const positions = listPositions(index, input);
    if (query === "") return positions.map((i) => entries[i]);
    // A word list is short: its entries are compared directly.
    for (const i of positions) {
      const rank = rankOf(foldText(entries[i].headword), entries[i], key, query);
      if (rank !== NO_MATCH) {
        matched.push(i);
        ranks.push(rank);
      }
    }
    return sortMatches(index, matched, ranks);
  }

  const every = dictionaryFilter === "all";
  const span = every ? ([0, entries.length] as const) : dictionarySpan(index, dictionaryFilter);
  if (query === "") {
    const results: DictionaryEntry[] = [];
    for (let i = span[0]; i < span[1]; i++) if (entries[i].sourceId === dictionaryFilter) results.push(entries[i]);
    return results;
  }
  const all = browseRanks(index, key, query, span);
  const matched = new Int32Array(span[1] - span[0]);
  const ranks = new Uint8Array(span[1] - span[0]);
  let count = 0;
  for (let i = span[0]; i < span[1]; i++) {
    const rank = all[i];
    if (rank !== NO_MATCH && (every || entries[i].sourceId === dictionaryFilter)) {
      matched[count] = i;
      ranks[count++] = rank;
    }
  }
  return sortMatches(index, matched.subarray(0, count), ranks.subarray(0, count));
}

/** Below this many matches, and until the collation places exist, a direct collator sort is cheap enough. */
const DIRECT_SORT_LIMIT = 2000;

/** The matched entries (positions, with their ranks alongside) by rank, then headword, ties in the order given. */
function sortMatches(index: SearchIndex, matched: ArrayLike<number>, ranks: ArrayLike<number>): DictionaryEntry[] {
  const { entries } = index;
  const count = matched.length;
  if (count <= 1) return count === 1 ? [entries[matched[0]]] : [];
  const collation = index.collation ?? (count > DIRECT_SORT_LIMIT ? collationOf(index) : undefined);
  if (collation === undefined) {
    const order = Array.from({ length: count }, (_, j) => j);
    order.sort((a, b) => ranks[a] - ranks[b] || compareHeadwords(entries[matched[a]].headword, entries[matched[b]].headword));
    return order.map((j) => entries[matched[j]]);
  }
  const span = index.collationSpan;
  const keys = new Uint32Array(count);
  for (let j = 0; j < count; j++) keys[j] = ranks[j] * span + collation[matched[j]];
  const order = stableOrder(keys, 6 * span);
  const results = new Array<DictionaryEntry>(count);
  for (let j = 0; j < count; j++) results[j] = entries[matched[order[j]]];
  return results;
}

const RADIX_BITS = 11;
const RADIX = 1 << RADIX_BITS;

/** The indices of `keys` in increasing key order, equal keys in index order (a least-significant-digit radix sort). */
function stableOrder(keys: Uint32Array, bound: number): Uint32Array {
  const count = keys.length;
  let order = new Uint32Array(count);
  for (let j = 0; j < count; j++) order[j] = j;
  let spare = new Uint32Array(count);
  const buckets = new Int32Array(RADIX + 1);
  for (let shift = 0; bound > 2 ** shift; shift += RADIX_BITS) {
    buckets.fill(0);
    for (let j = 0; j < count; j++) buckets[((keys[order[j]] >>> shift) & (RADIX - 1)) + 1]++;
    for (let b = 1; b <= RADIX; b++) buckets[b] += buckets[b - 1];
    for (let j = 0; j < count; j++) spare[buckets[(keys[order[j]] >>> shift) & (RADIX - 1)]++] = order[j];
    [order, spare] = [spare, order];
  }
  return order;
}

/**
 * Makes, ahead of the first query, what the search otherwise makes on it:
 * the folded headwords, the joined values and the collation places (a few
 * hundred milliseconds for all 127,398 entries). Optional: a page that never
 * calls it gets the same results, the first long one a little later.
 */
export function prepareSearch(entries: readonly DictionaryEntry[]): void {
  const work = preparation(searchIndex(entries));
  while (!work.next().done);
}

/** The longest stretch of preparation between two turns of the event loop, in milliseconds. */
export const PREPARE_SLICE_MS = 8;

/** How the slices are spaced out; the page passes a zero timeout, tests their own. */
export type ScheduleSlice = (run: () => void) => void;

const nextTurn: ScheduleSlice = (run) => void setTimeout(run, 0);

const now = (): number => (typeof performance !== "undefined" ? performance.now() : Date.now());

/**
 * prepareSearch spread over many short slices, each at most about
 * PREPARE_SLICE_MS long, so that a keystroke in the meantime waits for one
 * slice at most. A query that comes before the end finishes what it needs at
 * once, and the slices then skip it. Returns a function that stops the slices.
 */
export function prepareSearchInSlices(
  entries: readonly DictionaryEntry[],
  schedule: ScheduleSlice = nextTurn,
  sliceMs = PREPARE_SLICE_MS,
): () => void {
  const work = preparation(searchIndex(entries));
  let stopped = false;
  let started = false;
  const slice = () => {
    if (stopped) return;
    if (!started) {
      started = true;
      markMoment("search-prepare-start");
    }
    const deadline = now() + sliceMs;
    do {
      if (work.next().done) {
        markMoment("search-prepared");
        return;
      }
    } while (now() < deadline);
    schedule(slice);
  };
  schedule(slice);
  return () => {
    stopped = true;
  };
}

/** `visibleCount` after a change of query, language, view or dictionary. */
export function resetVisibleCount(): number {
  return RESULT_PAGE_SIZE;
}

/** `visibleCount` after the list asked for one more page, never beyond the results. */
export function growVisibleCount(visibleCount: number, resultCount: number): number {
  return Math.min(visibleCount + RESULT_PAGE_SIZE, resultCount);
}
