// A plain transcription of the search rules, with nothing cached or packed,
// to hold the fast search to.
import { foldText } from "@/lib/fold";
import type { LanguageOptionId } from "@/lib/options";
import type { SearchInputs } from "@/lib/search";
import { LANGUAGE_KEYS, type LanguageKey } from "@/lib/search-fields";
import type { DictionaryEntry } from "@/lib/sources";

export function referenceRank(entry: DictionaryEntry, language: LanguageOptionId, query: string): number {
  const headword = foldText(entry.headword);
  let rank = headword === query ? 0 : headword.startsWith(query) ? 1 : 5;
  const values =
    language === "all"
      ? LANGUAGE_KEYS.flatMap((key) => entry.fields[key] ?? [])
      : (entry.fields[language as LanguageKey] ?? []);
  for (const value of values) {
    const valueRank = value === query ? 2 : value.startsWith(query) ? 3 : value.includes(query) ? 4 : 5;
    rank = Math.min(rank, valueRank);
  }
  return rank;
}

export function referenceResults(input: SearchInputs): DictionaryEntry[] {
  const inDictionary = input.entries.filter(
    (entry) => input.dictionaryFilter === "all" || entry.sourceId === input.dictionaryFilter,
  );
  let view: DictionaryEntry[];
  if (input.viewMode === "saved") {
    view = inDictionary.filter((entry) => input.savedIds.includes(entry.id));
  } else if (input.viewMode === "recent") {
    const ids = input.recentIds.filter((id, at) => input.recentIds.indexOf(id) === at);
    view = ids.flatMap((id) => inDictionary.filter((entry) => entry.id === id));
  } else {
    view = inDictionary;
  }
  if (input.deferredQuery === "") return view;
  return view
    .map((entry) => ({ entry, rank: referenceRank(entry, input.searchLanguage, input.deferredQuery) }))
    .filter(({ rank }) => rank < 5)
    .sort((a, b) => a.rank - b.rank || a.entry.headword.localeCompare(b.entry.headword))
    .map(({ entry }) => entry);
}
