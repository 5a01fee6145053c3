import type { DictionaryOptionId, LanguageOptionId } from "./options";
import { foldText } from "./fold";
import { markMoment } from "./marks";
import type { LanguageKey } from "./search-fields";
import { compareHeadwords } from "./collation";
import { indexInWorker, takeBodiesIndex, workersAvailable } from "./index-thread";
import {
  BYTE_SET_WORDS,
  collatedOrder,
  dictionarySpan,
  encodeText,
  entryAt,
  foldedTexts,
  headwordKey,
  joinedValues,
  keyRange,
  KEYS,
  positionOfId,
  preparation,
  searchIndex,
  spanIsWhole,
  type FoldedTexts,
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

/**
 * Up to this many entries, what the preparation makes costs a query less
 * than a frame, so a query makes whatever is missing; a longer list is
 * searched without the parts that its preparation has not made yet.
 */
const SMALL_LIST = 5000;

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

/**
 * Marks, in `ranks`, the rank of every entry of the span that matches
 * through its headword (equal or beginning: one stretch of the headword
 * order, whose folded headwords are then compared).
 */
function markHeadwords(index: SearchIndex, query: string, encoded: string | undefined, span: readonly [number, number], ranks: Uint8Array): void {
  const texts = foldedTexts(index);
  const { order, keys } = texts.headwords;
  const { text, starts, plain } = texts.heads;
  const { entries } = index;
  const first = query.charCodeAt(0) * 0x10000;
  // A query of one unit is begun by every key of that unit; a longer one by its own key alone.
  const [from, to] = query.length === 1 ? keyRange(keys, first, first + 0xffff) : keyRange(keys, headwordKey(query), headwordKey(query));
  const length = query.length;
  for (let j = from; j < to; j++) {
    const i = order[j];
    if (i < span[0] || i >= span[1]) continue;
    if (plain[i] === 1) {
      const folded = foldText(entries[i].headword);
      if (folded === query) ranks[i] = 0;
      else if (folded.startsWith(query)) ranks[i] = 1;
    } else if (encoded !== undefined) {
      const start = starts[i];
      // One unit: every headword of the stretch begins with it.
      if (length === 1 || text.startsWith(encoded, start)) ranks[i] = starts[i + 1] - start === length ? 0 : 1;
    }
  }
}

/** Marks the entries of the span whose one-byte values match the query in the chosen language(s). */
function markValues(index: SearchIndex, key: LanguageKey | null, encoded: string, span: readonly [number, number], ranks: Uint8Array): void {
  const { text, starts, valueStarts, valueFrom, valueKeys, byteSets } = joinedValues(index);
  const length = encoded.length;
  const unit = encoded.charCodeAt(0);
  const wanted = key === null ? -1 : KEYS.indexOf(key);
  /**
   * 2 or 3 when one of the entry's candidate values equals or begins with the
   * query, 4 when one holds it, else 5. `hit` is an offset where the query
   * stands in the entry's part, or -1.
   */
  const valueRank = (i: number, hit: number): MatchRank => {
    let rank: MatchRank = NO_MATCH;
    const last = valueFrom[i + 1];
    const close = starts[i + 1];
    // The first occurrence of the query at or after the value looked at,
    // searched for only when one language's values count: with every
    // language, holding the query at all (a hit, or a set bit) is enough.
    // -2: not searched yet; -1: none further.
    let occurrence = hit >= 0 ? hit : -2;
    for (let v = valueFrom[i]; v < last; v++) {
      const start = valueStarts[v];
      if (wanted >= 0 && valueKeys[v] !== wanted) continue;
      const end = v + 1 < last ? valueStarts[v + 1] - 1 : close - 1;
      if (text.charCodeAt(start) === unit && (length === 1 || text.startsWith(encoded, start))) {
        if (start + length === end) return 2;
        rank = 3;
      } else if (rank > 4) {
        if (wanted < 0) rank = 4;
        else {
          if (occurrence !== -1 && occurrence < start) occurrence = text.indexOf(encoded, start);
          if (occurrence >= 0 && occurrence + length <= end) rank = 4;
        }
      }
    }
    return rank;
  };
  const [first, end] = span;
  if (length === 1) {
    // One character: the entries that hold it are known without a search.
    const word = unit >>> 5;
    const bit = 1 << (unit & 31);
    for (let i = first; i < end; i++) {
      if (ranks[i] > 2 && (byteSets[i * BYTE_SET_WORDS + word] & bit) !== 0) {
        ranks[i] = Math.min(ranks[i], valueRank(i, -1));
      }
    }
    return;
  }
  // One search through every entry's part at once finds the entries that
  // hold the query; each is looked at once, and the search goes on from the
  // next entry.
  const stop = starts[end];
  let i = first;
  for (let at = text.indexOf(encoded, starts[first]); at >= 0 && at < stop; ) {
    i = entryAt(starts, at, i);
    if (ranks[i] > 2) ranks[i] = Math.min(ranks[i], valueRank(i, at));
    at = text.indexOf(encoded, starts[i + 1]);
  }
}

/** Ranks of the entries of one span of the browse view; NO_MATCH where an entry does not match. */
function browseRanks(index: SearchIndex, key: LanguageKey | null | undefined, query: string, span: readonly [number, number]): Uint8Array {
  const { entries } = index;
  const { plain, plainPositions, plainHeadwords } = foldedTexts(index);
  const ranks = new Uint8Array(entries.length);
  ranks.fill(NO_MATCH, span[0], span[1]);
  const encoded = encodeText(query);
  markHeadwords(index, query, encoded, span, ranks);
  // A query without a one-byte form holds a character that no one-byte
  // value holds: only the values of plain entries (ranked below) can match.
  if (key !== undefined && encoded !== undefined) markValues(index, key, encoded, span, ranks);
  for (let p = 0; p < plainPositions.length; p++) {
    const i = plainPositions[p];
    if (i >= span[0] && i < span[1] && plain[i] === 1) ranks[i] = rankOf(plainHeadwords[p], entries[i], key, query);
  }
  return ranks;
}

/** browseRanks by comparing each entry of the span, with no index. */
function directRanks(index: SearchIndex, key: LanguageKey | null | undefined, query: string, span: readonly [number, number]): Uint8Array {
  const { entries } = index;
  const ranks = new Uint8Array(entries.length);
  ranks.fill(NO_MATCH);
  const folded = index.foldedHeadwords ?? [];
  for (let i = span[0]; i < span[1]; i++) ranks[i] = rankOf(folded[i] ?? foldText(entries[i].headword), entries[i], key, query);
  return ranks;
}

/**
 * A result list as the screen reads it: its length, and its first entries,
 * as many as are shown. A long list is ordered only as far as it is read.
 */
export interface ResultList {
  readonly count: number;
  /** The first `n` results (all of them when there are fewer), in result order. */
  take(n: number): readonly DictionaryEntry[];
}

function listOf(results: readonly DictionaryEntry[]): ResultList {
  return { count: results.length, take: (n) => (n >= results.length ? results : results.slice(0, n)) };
}

/**
 * The result list for the chosen dictionary, view, language and query:
 * without a query the view itself; with one, the matching entries by rank,
 * then by headword in the default locale's collation, ties in view order.
 */
export function computeResults(input: SearchInputs): DictionaryEntry[] {
  const list = searchResults(input);
  return list.take(list.count).slice();
}

/** computeResults as the screen uses it: the same list, ordered as far as it is read. */
export function searchResults(input: SearchInputs): ResultList {
  const { entries, dictionaryFilter, deferredQuery: query } = input;
  const browse = input.viewMode !== "saved" && input.viewMode !== "recent";
  if (browse && query === "" && dictionaryFilter === "all") return listOf(entries);
  const index = searchIndex(entries);
  const key = candidateKey(input.searchLanguage);

  if (!browse) {
    const positions = listPositions(index, input);
    if (query === "") return listOf(positions.map((i) => entries[i]));
    // A word list is short: its entries are compared directly.
    const matched: { entry: DictionaryEntry; rank: MatchRank }[] = [];
    for (const i of positions) {
      const rank = rankOf(foldText(entries[i].headword), entries[i], key, query);
      if (rank !== NO_MATCH) matched.push({ entry: entries[i], rank });
    }
    // Array sort is stable: ties keep the view's order.
    matched.sort((a, b) => a.rank - b.rank || compareHeadwords(a.entry.headword, b.entry.headword));
    return listOf(matched.map(({ entry }) => entry));
  }

  const every = dictionaryFilter === "all";
  const span = every ? ([0, entries.length] as const) : dictionarySpan(index, dictionaryFilter);
  if (query === "") {
    if (spanIsWhole(index, dictionaryFilter)) {
      const [first, end] = span;
      return { count: end - first, take: (n) => entries.slice(first, Math.min(end, first + n)) };
    }
    const results: DictionaryEntry[] = [];
    for (let i = span[0]; i < span[1]; i++) if (entries[i].sourceId === dictionaryFilter) results.push(entries[i]);
    return listOf(results);
  }
  // Until the preparation has made the index of a long list, a query
  // compares every entry directly rather than making the index inside its
  // render: slower than the index, far quicker than waiting for it.
  const indexed = index.texts !== undefined || entries.length <= SMALL_LIST;
  const ranks = indexed ? browseRanks(index, key, query, span) : directRanks(index, key, query, span);
  // A dictionary's span holds only its entries unless the list mixes them.
  if (!every) for (let i = span[0]; i < span[1]; i++) if (ranks[i] !== NO_MATCH && entries[i].sourceId !== dictionaryFilter) ranks[i] = NO_MATCH;
  return rankedList(index, ranks, span);
}

/**
 * The entries of the span that have a rank, by rank, then by their place in
 * the collation order (ties there in data order). The count per rank is
 * known at once; the entries are put in order only as far as asked: read off
 * the collation order when it is made, else picked by comparing headwords.
 */
function rankedList(index: SearchIndex, ranks: Uint8Array, span: readonly [number, number]): ResultList {
  const { entries } = index;
  const counts = new Int32Array(NO_MATCH + 1);
  for (let i = span[0]; i < span[1]; i++) counts[ranks[i]]++;
  const count = span[1] - span[0] - counts[NO_MATCH];
  let taken: readonly DictionaryEntry[] = [];
  const take = (n: number): readonly DictionaryEntry[] => {
    const want = Math.min(n, count);
    if (want <= taken.length) return want === taken.length ? taken : taken.slice(0, want);
    // How many of each rank fall within the first `want`, and where they go.
    const parts: RankParts = { offsets: new Int32Array(NO_MATCH), needs: new Int32Array(NO_MATCH), want };
    let sum = 0;
    for (let r = 0; r < NO_MATCH; r++) {
      parts.offsets[r] = sum;
      parts.needs[r] = Math.max(0, Math.min(counts[r], want - sum));
      sum += counts[r];
    }
    const collated = index.collated ?? (entries.length <= SMALL_LIST ? collatedOrder(index) : undefined);
    taken = collated === undefined ? pickFirst(entries, ranks, span, parts) : readOff(entries, collated, ranks, span, parts);
    return taken;
  };
  return { count, take };
}

/** The first `want` results: `needs[r]` of rank r, placed from `offsets[r]` on. */
interface RankParts {
  readonly offsets: Int32Array;
  readonly needs: Int32Array;
  readonly want: number;
}

/** The first results read off the collation order, each rank into its part. */
function readOff(
  entries: readonly DictionaryEntry[], collated: Int32Array, ranks: Uint8Array,
  [first, end]: readonly [number, number], { offsets, needs, want }: RankParts,
): DictionaryEntry[] {
  const results = new Array<DictionaryEntry>(want);
  const next = offsets.slice();
  const missing = needs.slice();
  let left = want;
  for (let j = 0; j < collated.length && left > 0; j++) {
    const i = collated[j];
    if (i < first || i >= end) continue;
    const rank = ranks[i];
    if (rank !== NO_MATCH && missing[rank] > 0) {
      results[next[rank]++] = entries[i];
      missing[rank]--;
      left--;
    }
  }
  return results;
}

/**
 * The first results without the collation order: for each rank, the first
 * of its entries by headword (ties in data order) are kept in a short sorted
 * list, and an entry that does not come before the last of a full list costs
 * one comparison.
 */
function pickFirst(
  entries: readonly DictionaryEntry[], ranks: Uint8Array,
  [first, end]: readonly [number, number], { offsets, needs, want }: RankParts,
): DictionaryEntry[] {
  const kept: DictionaryEntry[][] = Array.from({ length: NO_MATCH }, () => []);
  for (let i = first; i < end; i++) {
    const rank = ranks[i];
    if (rank === NO_MATCH) continue;
    const need = needs[rank];
    if (need === 0) continue;
    const list = kept[rank];
    const headword = entries[i].headword;
    if (list.length === need && compareHeadwords(headword, list[need - 1].headword) >= 0) continue;
    // After every equal headword: entries come in data order.
    let low = 0;
    let high = list.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (compareHeadwords(headword, list[middle].headword) < 0) high = middle;
      else low = middle + 1;
    }
    list.splice(low, 0, entries[i]);
    if (list.length > need) list.pop();
  }
  const results = new Array<DictionaryEntry>(want);
  for (let r = 0; r < NO_MATCH; r++) for (let k = 0; k < kept[r].length; k++) results[offsets[r] + k] = kept[r][k];
  return results;
}

/**
 * Makes at once the search's index: the folded headwords, the joined values
 * and the collation order (about a second for all 127,398 entries). Without
 * it a long list is searched by comparing every entry: the same results,
 * each query slower.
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
 * slice at most; a query meanwhile is answered without what is still
 * missing. For a long list the index is made in a worker where the web view
 * has one (`offThread`): the one that loading gave the data files' bodies,
 * which has then made it already or is making it; else one that this thread
 * hands the entries over to. Only if that fails too does this thread make the
 * index itself. Returns a function that stops the work.
 */
export function prepareSearchInSlices(
  entries: readonly DictionaryEntry[],
  schedule: ScheduleSlice = nextTurn,
  sliceMs = PREPARE_SLICE_MS,
  offThread = entries.length > SMALL_LIST && workersAvailable(),
): () => void {
  const index = searchIndex(entries);
  let stopped = false;
  const finish = () => {
    if (stopped || index.texts === undefined || index.collated === undefined) return;
    stopped = true;
    markMoment("search-prepared");
  };
  const work = preparation(index);
  const slice = () => {
    if (stopped) return;
    const deadline = now() + sliceMs;
    do {
      if (work.next().done) {
        finish();
        return;
      }
    } while (now() < deadline);
    schedule(slice);
  };
  let stopWorker = () => {};
  // The index the worker makes from the data files' bodies, when loading started one for this list.
  const fromBodies = takeBodiesIndex(entries);
  schedule(() => {
    if (stopped) return;
    markMoment("search-prepare-start");
    if (!offThread) {
      fromBodies?.stop();
      return slice();
    }
    const received = {
      onTexts: (texts: FoldedTexts) => {
        index.texts ??= texts;
        index.foldedHeadwords = undefined;
      },
      onCollated: (order: Int32Array) => {
        index.collated ??= order;
        finish();
      },
    };
    // The entries handed over to a worker of their own, and where that fails too, this thread's slices.
    const handEntries = () => {
      index.foldedHeadwords ??= new Array<string>(entries.length);
      stopWorker = indexInWorker(entries, schedule, { ...received, onFailure: () => schedule(slice) }, index.foldedHeadwords);
    };
    if (fromBodies === undefined) handEntries();
    else stopWorker = fromBodies.attach(entries.length, schedule, { ...received, onFailure: handEntries });
  });
  return () => {
    stopped = true;
    stopWorker();
    fromBodies?.stop();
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
