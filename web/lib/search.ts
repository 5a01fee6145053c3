import type { DictionaryOptionId, LanguageOptionId } from "./options";
import { foldText } from "./fold";
import type { LanguageKey } from "./search-fields";
import { collationOf, compareHeadwords, encodeText, joinedValues, KEYS, searchIndex, type SearchIndex } from "./search-index";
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
  const { folded, plain } = index;
  const key = candidateKey(input.searchLanguage);
  const matched: number[] = [];
  const ranks: MatchRank[] = [];
  const encoded = encodeText(query);

  if (encoded === undefined) {
    // The query holds a character that no one-byte entry holds: only the
    // entries kept in their real form can match.
    for (let k = 0; k < positions.length; k++) {
      const i = positions[k];
      if (plain[i] === 0) continue;
      const rank = rankOf(folded[i], entries[i], key, query);
      if (rank !== NO_MATCH) {
        matched.push(i);
        ranks.push(rank);
      }
    }
    return sortMatches(index, matched, ranks);
  }

  const headwords = index.encodedHeadwords;
  const joined = key === undefined ? undefined : joinedValues(index, key ?? "all");
  const first = encoded.charCodeAt(0);
  const opened = "\u0000" + encoded;
  const bounded = opened + "\u0000";
  for (let k = 0; k < positions.length; k++) {
    const i = positions[k];
    let rank: MatchRank;
    if (plain[i] === 1) {
      rank = rankOf(folded[i], entries[i], key, query);
    } else {
      const headword = headwords[i];
      rank = headword.charCodeAt(0) !== first ? NO_MATCH : headword === encoded ? 0 : headword.startsWith(encoded) ? 1 : NO_MATCH;
      if (rank > 1 && joined !== undefined) {
        const values = joined[i];
        if (values.includes(encoded)) {
          const valueRank = !values.includes(opened) ? 4 : values.includes(bounded) ? 2 : 3;
          if (valueRank < rank) rank = valueRank;
        }
      }
    }
    if (rank !== NO_MATCH) {
      matched.push(i);
      ranks.push(rank);
    }
  }
  return sortMatches(index, matched, ranks);
}

/** Below this many matches a direct collator sort is cheap enough. */
const DIRECT_SORT_LIMIT = 2000;
/** Above this many matches a counting sort beats sorting packed keys. */
const COUNTING_SORT_FROM = 8192;

function sortMatches(index: SearchIndex, matched: readonly number[], ranks: readonly MatchRank[]): DictionaryEntry[] {
  const { entries } = index;
  const count = matched.length;
  if (count <= 1) return matched.map((i) => entries[i]);
  const collation = index.collation ?? (count > DIRECT_SORT_LIMIT ? collationOf(index) : undefined);
  if (collation === undefined) {
    const order = Array.from({ length: count }, (_, j) => j);
    order.sort((a, b) => ranks[a] - ranks[b] || compareHeadwords(entries[matched[a]].headword, entries[matched[b]].headword));
    return order.map((j) => entries[matched[j]]);
  }
  const span = index.collationSpan;
  const results = new Array<DictionaryEntry>(count);
  if (count >= COUNTING_SORT_FROM) {
    // Stable counting sort on (rank, collation place): matches arrive in view order.
    const slots = new Int32Array(6 * span + 1);
    for (let j = 0; j < count; j++) slots[ranks[j] * span + collation[matched[j]] + 1]++;
    for (let s = 1; s < slots.length; s++) slots[s] += slots[s - 1];
    for (let j = 0; j < count; j++) results[slots[ranks[j] * span + collation[matched[j]]]++] = entries[matched[j]];
    return results;
  }
  // One number per match: rank, then collation place, then the match's
  // place in the view, which keeps the sort stable.
  const keys = new Float64Array(count);
  for (let j = 0; j < count; j++) keys[j] = (ranks[j] * span + collation[matched[j]]) * count + j;
  keys.sort();
  for (let j = 0; j < count; j++) results[j] = entries[matched[keys[j] % count]];
  return results;
}

/** `visibleCount` after a change of query, language, view or dictionary. */
export function resetVisibleCount(): number {
  return RESULT_PAGE_SIZE;
}

/** `visibleCount` after the list asked for one more page, never beyond the results. */
export function growVisibleCount(visibleCount: number, resultCount: number): number {
  return Math.min(visibleCount + RESULT_PAGE_SIZE, resultCount);
}
