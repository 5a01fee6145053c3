import type { DictionaryOptionId, LanguageOptionId } from "./options";
import { foldedHeadword, LANGUAGE_KEYS, type LanguageKey } from "./search-fields";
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
  return (LANGUAGE_KEYS as readonly string[]).includes(searchLanguage) ? searchLanguage : undefined;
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
  for (let k = 0; k < LANGUAGE_KEYS.length && best > 2; k++) {
    best = valuesRank(fields[LANGUAGE_KEYS[k]], query, best);
  }
  return best;
}

/**
 * How well one entry matches a non-empty folded query in the chosen search
 * language. The headword counts in every language, but only when it equals
 * or begins with the query; anything inside it is found through the values.
 */
export function matchRank(entry: DictionaryEntry, searchLanguage: LanguageOptionId, query: string): MatchRank {
  return rankOf(foldedHeadword(entry), entry, candidateKey(searchLanguage), query);
}

// One collator for the life of the page; it compares exactly as
// String.prototype.localeCompare does with no arguments.
let collator: Intl.Collator | undefined;

function compareHeadwords(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}

/**
 * What the search keeps per entry list: the folded headwords side by side
 * with the entries, and, once a large result list has needed it, each
 * headword's place in the collation order so that sorting costs integer
 * comparisons instead of collator calls.
 */
interface SearchIndex {
  readonly entries: readonly DictionaryEntry[];
  readonly folded: readonly string[];
  collation: Int32Array | undefined;
  collationSpan: number;
}

const indexes = new WeakMap<readonly DictionaryEntry[], SearchIndex>();

function sameEntries(a: readonly DictionaryEntry[], b: readonly DictionaryEntry[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function searchIndex(entries: readonly DictionaryEntry[]): SearchIndex {
  let index = indexes.get(entries);
  // The page never changes its entry list, but a caller that reuses an array
  // must not be answered from a stale copy.
  if (index === undefined || !sameEntries(index.entries, entries)) {
    index = { entries: entries.slice(), folded: entries.map(foldedHeadword), collation: undefined, collationSpan: 0 };
    indexes.set(entries, index);
  }
  return index;
}

function buildCollation(index: SearchIndex): Int32Array {
  const { entries } = index;
  const distinct = [...new Set(entries.map((entry) => entry.headword))].sort(compareHeadwords);
  const placeOf = new Map<string, number>();
  let place = 0;
  for (let d = 0; d < distinct.length; d++) {
    // Headwords that the collator holds equal share a place, so their order
    // is left to the stable tie-break, as a direct sort would leave it.
    if (d > 0 && compareHeadwords(distinct[d - 1], distinct[d]) !== 0) place++;
    placeOf.set(distinct[d], place);
  }
  const collation = new Int32Array(entries.length);
  for (let i = 0; i < entries.length; i++) collation[i] = placeOf.get(entries[i].headword) ?? 0;
  index.collation = collation;
  index.collationSpan = place + 1;
  return collation;
}

/** Below this many matches a direct collator sort is cheap enough. */
const DIRECT_SORT_LIMIT = 2000;

/** Positions into `entries` of the chosen dictionary and view, in the view's order. */
function viewPositions(input: SearchInputs): number[] {
  const { entries, dictionaryFilter, viewMode } = input;
  const every = dictionaryFilter === "all";
  const positions: number[] = [];
  if (viewMode === "saved") {
    const saved = new Set(input.savedIds);
    if (saved.size === 0) return positions;
    for (let i = 0; i < entries.length; i++) {
      const entry = entries[i];
      if ((every || entry.sourceId === dictionaryFilter) && saved.has(entry.id)) positions.push(i);
    }
    return positions;
  }
  if (viewMode === "recent") {
    const wanted = new Set(input.recentIds);
    if (wanted.size === 0) return positions;
    const found = new Map<string, number>();
    for (let i = 0; i < entries.length && found.size < wanted.size; i++) {
      const entry = entries[i];
      if ((every || entry.sourceId === dictionaryFilter) && wanted.has(entry.id)) found.set(entry.id, i);
    }
    // A stored list may repeat an id; the word is listed once, where it was
    // seen most recently.
    for (const id of wanted) {
      const position = found.get(id);
      if (position !== undefined) positions.push(position);
    }
    return positions;
  }
  for (let i = 0; i < entries.length; i++) {
    if (every || entries[i].sourceId === dictionaryFilter) positions.push(i);
  }
  return positions;
}

/**
 * The result list for the chosen dictionary, view, language and query:
 * without a query the view itself; with one, the matching entries by rank,
 * then by headword in the default locale's collation, ties in view order.
 */
export function computeResults(input: SearchInputs): DictionaryEntry[] {
  const { entries, deferredQuery: query } = input;
  const browseAll = input.viewMode !== "saved" && input.viewMode !== "recent" && input.dictionaryFilter === "all";
  if (query === "" && browseAll) return entries.slice();
  const positions = viewPositions(input);
  if (query === "") return positions.map((i) => entries[i]);

  const index = searchIndex(entries);
  const key = candidateKey(input.searchLanguage);
  const matched: number[] = [];
  const ranks: MatchRank[] = [];
  for (let k = 0; k < positions.length; k++) {
    const i = positions[k];
    const rank = rankOf(index.folded[i], entries[i], key, query);
    if (rank !== NO_MATCH) {
      matched.push(i);
      ranks.push(rank);
    }
  }
  return sortMatches(index, matched, ranks);
}

function sortMatches(index: SearchIndex, matched: readonly number[], ranks: readonly MatchRank[]): DictionaryEntry[] {
  const { entries } = index;
  const count = matched.length;
  if (count <= 1) return matched.map((i) => entries[i]);
  const collation = index.collation ?? (count > DIRECT_SORT_LIMIT ? buildCollation(index) : undefined);
  const span = index.collationSpan;
  if (collation !== undefined && 6 * span * count < Number.MAX_SAFE_INTEGER) {
    // One number per match: rank, then collation place, then the match's
    // place in the view, which keeps the sort stable.
    const keys = new Float64Array(count);
    for (let j = 0; j < count; j++) keys[j] = (ranks[j] * span + collation[matched[j]]) * count + j;
    keys.sort();
    const results = new Array<DictionaryEntry>(count);
    for (let j = 0; j < count; j++) results[j] = entries[matched[keys[j] % count]];
    return results;
  }
  const order = Array.from({ length: count }, (_, j) => j);
  order.sort((a, b) => ranks[a] - ranks[b] || compareHeadwords(entries[matched[a]].headword, entries[matched[b]].headword));
  return order.map((j) => entries[matched[j]]);
}

/** `visibleCount` after a change of query, language, view or dictionary. */
export function resetVisibleCount(): number {
  return RESULT_PAGE_SIZE;
}

/** `visibleCount` after the list asked for one more page, never beyond the results. */
export function growVisibleCount(visibleCount: number, resultCount: number): number {
  return Math.min(visibleCount + RESULT_PAGE_SIZE, resultCount);
}
