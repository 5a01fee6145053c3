import type { DictionaryOptionId, LanguageOptionId } from "./options";
import { foldText } from "./fold";
import { markMoment } from "./marks";
import type { LanguageKey } from "./search-fields";
import { compareHeadwords } from "./collation";
import { indexInWorker, takeBodiesIndex, workersAvailable } from "./index-thread";
import {
  byteRowWords,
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
  Offsets,
  preparation,
  searchIndex,
  SEPARATOR,
  spanIsWhole,
  type FoldedTexts,
  type JoinedText,
  type SearchIndex,
} from "./search-index";
import { firstByHeadword, firstByPlace, firstInWalk, placesOf } from "./result-order";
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
 * The ranks of one browse search, kept with the index between searches so
 * that a keystroke allocates and resets nothing in proportion to the whole
 * list: `ranks` is NO_MATCH for every entry while no search runs, and
 * `touched` lists the entries that the running search has given a rank.
 */
interface Marks {
  readonly ranks: Uint8Array;
  /** How many of the touched entries have each rank. */
  readonly counts: Int32Array;
  readonly touched: Offsets;
}

const marksOfIndex = new WeakMap<SearchIndex, Marks>();

function marksOf(index: SearchIndex): Marks {
  let marks = marksOfIndex.get(index);
  if (marks === undefined) {
    marks = { ranks: new Uint8Array(index.entries.length).fill(NO_MATCH), counts: new Int32Array(NO_MATCH + 1), touched: new Offsets(new Int32Array(1024)) };
    marksOfIndex.set(index, marks);
  }
  return marks;
}

/** Gives entry i the rank when it is better than the one it has. */
function mark(marks: Marks, i: number, rank: MatchRank): void {
  const had = marks.ranks[i];
  if (rank >= had) return;
  if (had === NO_MATCH) marks.touched.push(i);
  else marks.counts[had]--;
  marks.counts[rank]++;
  marks.ranks[i] = rank;
}

/**
 * Marks every entry of the span that matches through its headword (equal or
 * beginning: one stretch of the headword order, whose folded headwords are
 * then compared).
 */
function markHeadwords(index: SearchIndex, query: string, encoded: string | undefined, span: readonly [number, number], marks: Marks): void {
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
      if (folded === query) mark(marks, i, 0);
      else if (folded.startsWith(query)) mark(marks, i, 1);
    } else if (encoded !== undefined) {
      const start = starts[i];
      const size = starts[i + 1] - start;
      // One unit: every headword of the stretch begins with it. A shorter
      // headword is followed by the next one in the text, never begun by the query.
      if (length === 1 || (size >= length && text.startsWith(encoded, start))) mark(marks, i, size === length ? 0 : 1);
    }
  }
}

/**
 * Where a query of two or more units stands in the joined values: every
 * offset, increasing, from `from` up to `to`. A query that extends an
 * earlier one stands only where that one stands, so one more character
 * typed checks those offsets instead of searching the whole text again, and
 * a character taken back finds its shorter query still kept.
 */
interface Occurrences {
  readonly query: string;
  readonly from: number;
  readonly to: number;
  readonly at: Int32Array;
  readonly length: number;
}

/** How many of the latest queries' offsets are kept with each joined text, the latest last. */
const KEPT_QUERIES = 4;

const occurrencesKept = new WeakMap<JoinedText, Occurrences[]>();

const entriesHolding = new WeakMap<JoinedText, Int32Array>();

/** How many entries' values hold the one-byte unit: the bits of its row, counted once. */
function holdingCount(values: JoinedText, unit: number): number {
  let counts = entriesHolding.get(values);
  if (counts === undefined) entriesHolding.set(values, (counts = new Int32Array(256).fill(-1)));
  if (counts[unit] < 0) {
    const rowWords = byteRowWords(values.starts.length - 1);
    let count = 0;
    for (let w = unit * rowWords, end = w + rowWords; w < end; w++) {
      let bits = values.byteSets[w];
      bits -= (bits >>> 1) & 0x55555555;
      bits = (bits & 0x33333333) + ((bits >>> 2) & 0x33333333);
      count += (((bits + (bits >>> 4)) & 0x0f0f0f0f) * 0x01010101) >>> 24;
    }
    counts[unit] = count;
  }
  return counts[unit];
}

/**
 * The position in the query of the unit that the fewest entries hold, the
 * first of equals; the first unit unless another is held by less than half
 * as many, since each place found after the first unit costs a check here.
 */
function rarestUnit(values: JoinedText, encoded: string): number {
  const first = holdingCount(values, encoded.charCodeAt(0));
  let best = 0;
  let fewest = first;
  for (let u = 1; u < encoded.length; u++) {
    const count = holdingCount(values, encoded.charCodeAt(u));
    if (count < fewest) [best, fewest] = [u, count];
  }
  return fewest * 2 < first ? best : 0;
}

function occurrencesOf(values: JoinedText, encoded: string, from: number, to: number): Occurrences {
  let kept = occurrencesKept.get(values);
  if (kept === undefined) occurrencesKept.set(values, (kept = []));
  // The longest kept query that the new one begins with, over a range that holds the new one.
  let base: Occurrences | undefined;
  for (const earlier of kept) {
    if (earlier.from > from || earlier.to < to || !encoded.startsWith(earlier.query)) continue;
    if (base === undefined || earlier.query.length > base.query.length) base = earlier;
  }
  if (base !== undefined && base.query === encoded && base.from === from && base.to === to) {
    kept.splice(kept.indexOf(base), 1);
    kept.push(base);
    return base;
  }
  // The oldest offsets give up their buffer once the new ones no longer need them.
  const oldest = kept.length === KEPT_QUERIES && kept[0] !== base ? kept.shift() : undefined;
  const { text } = values;
  const room = Math.max(4096, base?.length ?? 0);
  const out = new Offsets(oldest !== undefined && oldest.at.length >= room ? oldest.at : new Int32Array(room));
  if (base !== undefined) {
    const before = base.query.length;
    for (let k = 0; k < base.length; k++) {
      const offset = base.at[k];
      if (offset < from || offset >= to) continue;
      let u = before;
      while (u < encoded.length && text.charCodeAt(offset + u) === encoded.charCodeAt(u)) u++;
      if (u === encoded.length) out.push(offset);
    }
  } else {
    // The text is searched for the query from its rarest unit on: the
    // search stops at every place of the first unit it looks for, and
    // common letters stand in most entries.
    const anchor = rarestUnit(values, encoded);
    const tail = anchor === 0 ? encoded : encoded.slice(anchor);
    for (let found = text.indexOf(tail, from + anchor); found >= 0 && found < to + anchor; found = text.indexOf(tail, found + 1)) {
      const offset = found - anchor;
      let u = 0;
      while (u < anchor && text.charCodeAt(offset + u) === encoded.charCodeAt(u)) u++;
      if (u < anchor) continue;
      out.push(offset);
    }
  }
  if (kept.length === KEPT_QUERIES) kept.shift();
  const found = { query: encoded, from, to, at: out.values, length: out.length };
  kept.push(found);
  return found;
}

/**
 * The rank through its values (with one language, `wanted` its number in
 * KEYS; with every language -1) of an entry whose values hold the query of
 * one unit somewhere.
 */
function oneUnitRank({ text, starts, valueStarts, valueFrom, valueKeys }: JoinedText, i: number, encoded: string, wanted: number): MatchRank {
  const unit = encoded.charCodeAt(0);
  let rank: MatchRank = NO_MATCH;
  const last = valueFrom[i + 1];
  // With one language, the first offset of the character at or after the
  // value looked at: -2 before the first search, -1 when there is none.
  let occurrence = -2;
  for (let v = valueFrom[i]; v < last && rank > 2; v++) {
    if (wanted >= 0 && valueKeys[v] !== wanted) continue;
    const start = valueStarts[v];
    if (text.charCodeAt(start) === unit) rank = text.charCodeAt(start + 1) === SEPARATOR ? 2 : 3;
    else if (rank > 4) {
      // Every language: the entry holds the character in some value.
      if (wanted < 0) rank = 4;
      else {
        if (occurrence !== -1 && occurrence < start) occurrence = text.indexOf(encoded, start);
        if (occurrence >= 0 && occurrence < (v + 1 < last ? valueStarts[v + 1] : starts[i + 1])) rank = 4;
      }
    }
  }
  return rank;
}

/** Marks the entries of the span whose one-byte values match the query in the chosen language(s). */
function markValues(index: SearchIndex, key: LanguageKey | null, encoded: string, span: readonly [number, number], marks: Marks): void {
  const values = joinedValues(index);
  const { text, starts, valueStarts, valueFrom, valueKeys, byteSets } = values;
  const { ranks } = marks;
  const length = encoded.length;
  const wanted = key === null ? -1 : KEYS.indexOf(key);
  const [first, end] = span;
  if (length === 1) {
    // One character: the entries that hold it are the bits of its row, and
    // each of their values is looked at.
    const rowWords = byteRowWords(starts.length - 1);
    const row = encoded.charCodeAt(0) * rowWords;
    for (let w = first >>> 5; w < (end + 31) >>> 5; w++) {
      let bits = byteSets[row + w];
      while (bits !== 0) {
        const low = bits & -bits;
        bits ^= low;
        const i = (w << 5) + 31 - Math.clz32(low);
        if (i >= first && i < end && ranks[i] > 2) {
          const rank = oneUnitRank(values, i, encoded, wanted);
          if (rank !== NO_MATCH) mark(marks, i, rank);
        }
      }
    }
    return;
  }
  // Each offset where the query stands says the rank by itself: a value
  // begins with it right after a separator, and equals it when another
  // follows.
  const found = occurrencesOf(values, encoded, starts[first], starts[end]);
  const { at } = found;
  let i = first;
  let v = 0;
  for (let k = 0; k < found.length; k++) {
    const offset = at[k];
    i = entryAt(starts, offset, i);
    if (ranks[i] <= 2) continue;
    if (wanted >= 0) {
      // The value that holds the offset: the last of the entry's that begins at or before it.
      if (v < valueFrom[i]) v = valueFrom[i];
      const last = valueFrom[i + 1] - 1;
      while (v < last && valueStarts[v + 1] <= offset) v++;
      if (valueKeys[v] !== wanted) continue;
    }
    mark(marks, i, text.charCodeAt(offset - 1) !== SEPARATOR ? 4 : text.charCodeAt(offset + length) === SEPARATOR ? 2 : 3);
  }
}

/**
 * The matching entries of one search, grouped by rank: the positions of
 * rank r from `bounds[r]` up to `bounds[r + 1]`, in no particular order.
 */
interface Matches {
  readonly positions: Int32Array;
  readonly bounds: Int32Array;
}

/**
 * The matches among the first `count` positions of `list`, entry i ranked
 * `ranks[i - base]` (`counts` of each rank, when known), leaving out the
 * entries of other dictionaries when `only` names one.
 */
function grouped(
  entries: readonly DictionaryEntry[], list: Int32Array, count: number, ranks: Uint8Array, base: number,
  only: string | undefined, known?: Int32Array,
): Matches {
  let counts = known;
  if (counts === undefined) {
    counts = new Int32Array(NO_MATCH + 1);
    for (let k = 0; k < count; k++) counts[ranks[list[k] - base]]++;
  }
  if (only !== undefined) {
    for (let k = 0; k < count; k++) {
      const i = list[k] - base;
      if (entries[list[k]].sourceId === only) continue;
      counts[ranks[i]]--;
      ranks[i] = NO_MATCH;
    }
  }
  const bounds = new Int32Array(NO_MATCH + 1);
  for (let r = 0; r < NO_MATCH; r++) bounds[r + 1] = bounds[r] + counts[r];
  const positions = new Int32Array(bounds[NO_MATCH]);
  const next = bounds.slice();
  for (let k = 0; k < count; k++) {
    const i = list[k];
    const rank = ranks[i - base];
    if (rank !== NO_MATCH) positions[next[rank]++] = i;
  }
  return { positions, bounds };
}

/** The matches of one span of the browse view, found through the index. */
function browseMatches(index: SearchIndex, key: LanguageKey | null | undefined, query: string, span: readonly [number, number], only: string | undefined): Matches {
  const { entries } = index;
  const { plain, plainPositions, plainHeadwords } = foldedTexts(index);
  const marks = marksOf(index);
  const { ranks } = marks;
  try {
    const encoded = encodeText(query);
    markHeadwords(index, query, encoded, span, marks);
    // A query without a one-byte form holds a character that no one-byte
    // value holds: only the values of plain entries (ranked below) can match.
    if (key !== undefined && encoded !== undefined) markValues(index, key, encoded, span, marks);
    for (let p = 0; p < plainPositions.length; p++) {
      const i = plainPositions[p];
      if (i >= span[0] && i < span[1] && plain[i] === 1) mark(marks, i, rankOf(plainHeadwords[p], entries[i], key, query));
    }
    return grouped(entries, marks.touched.values, marks.touched.length, ranks, 0, only, marks.counts);
  } finally {
    const { touched } = marks;
    for (let k = 0; k < touched.length; k++) ranks[touched.values[k]] = NO_MATCH;
    touched.length = 0;
    marks.counts.fill(0);
  }
}

/** browseMatches by comparing each entry of the span, with no index. */
function directMatches(index: SearchIndex, key: LanguageKey | null | undefined, query: string, span: readonly [number, number], only: string | undefined): Matches {
  const { entries } = index;
  const [first, end] = span;
  const ranks = new Uint8Array(end - first);
  const list = new Int32Array(end - first);
  // Kept for the next query until the index's texts arrive: folding is a good part of each such query.
  const folded = (index.foldedHeadwords ??= new Array<string>(entries.length));
  for (let i = first; i < end; i++) {
    ranks[i - first] = rankOf((folded[i] ??= foldText(entries[i].headword)), entries[i], key, query);
    list[i - first] = i;
  }
  return grouped(entries, list, list.length, ranks, first, only);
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
  // A dictionary's span holds only its entries unless the list mixes them.
  const only = every || spanIsWhole(index, dictionaryFilter) ? undefined : dictionaryFilter;
  // Until the preparation has made the index of a long list, a query
  // compares every entry directly rather than making the index inside its
  // render: slower than the index, far quicker than waiting for it.
  const indexed = index.texts !== undefined || entries.length <= SMALL_LIST;
  return rankedList(index, indexed ? browseMatches(index, key, query, span, only) : directMatches(index, key, query, span, only));
}

const placesOfOrder = new WeakMap<Int32Array, Int32Array>();

/** A list read this far (one part in WALK_SHARE of all entries) is read off the collation order in one walk. */
const WALK_SHARE = 16;

/**
 * The matching entries by rank, then by their place in the collation order
 * (ties there in data order). The count is known at once; the entries are
 * put in order only as far as asked: by their places when the collation
 * order is made, else by comparing headwords.
 */
function rankedList(index: SearchIndex, { positions, bounds }: Matches): ResultList {
  const { entries } = index;
  const count = positions.length;
  let taken: readonly DictionaryEntry[] = [];
  const take = (n: number): readonly DictionaryEntry[] => {
    const want = Math.min(n, count);
    if (want <= taken.length) return want === taken.length ? taken : taken.slice(0, want);
    const collated = index.collated ?? (entries.length <= SMALL_LIST ? collatedOrder(index) : undefined);
    let places: Int32Array | undefined;
    if (collated !== undefined) {
      places = placesOfOrder.get(collated);
      if (places === undefined) placesOfOrder.set(collated, (places = placesOf(collated)));
    }
    const results = new Array<DictionaryEntry>(want);
    if (collated !== undefined && want * WALK_SHARE > collated.length) {
      // Most of a long list: one walk through the order is cheaper than sorting.
      const needs = new Int32Array(NO_MATCH);
      for (let r = 0, left = want; r < NO_MATCH; r++) left -= needs[r] = Math.min(left, bounds[r + 1] - bounds[r]);
      const first = firstInWalk(collated, positions, bounds, needs);
      for (let k = 0; k < want; k++) results[k] = entries[first[k]];
      taken = results;
      return taken;
    }
    for (let r = 0, out = 0; r < NO_MATCH && out < want; r++) {
      const list = positions.subarray(bounds[r], bounds[r + 1]);
      const need = Math.min(list.length, want - out);
      if (need === 0) continue;
      const first = collated === undefined || places === undefined ? firstByHeadword(entries, list, need) : firstByPlace(list, need, places, collated);
      for (let k = 0; k < need; k++) results[out++] = entries[first[k]];
    }
    taken = results;
    return taken;
  };
  return { count, take };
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
