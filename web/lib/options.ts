import { DICTIONARY_SOURCES, type DictionaryId } from "./sources";
import { LANGUAGE_KEYS, type LanguageKey } from "./search-fields";

export type DictionaryOptionId = "all" | DictionaryId;

export interface DictionaryOption {
  readonly id: DictionaryOptionId;
  readonly label: string;
}

/** "All dictionaries", then the nine dictionaries in source order with their own labels. */
export const DICTIONARY_OPTIONS: readonly DictionaryOption[] = Object.freeze([
  { id: "all", label: "All dictionaries" },
  ...DICTIONARY_SOURCES.map(({ id, label }): DictionaryOption => ({ id, label })),
]);

export type LanguageOptionId = "all" | LanguageKey;

export interface LanguageOption {
  readonly id: LanguageOptionId;
  readonly label: string;
}

const LANGUAGE_LABELS: { readonly [K in LanguageKey]: string } = {
  english: "English",
  burmese: "Burmese",
  sgaw: "Sgaw Ostrel",
  eastPwo: "East Pwo Ostrel",
  westPwo: "West Pwo Ostrel",
};

export const LANGUAGE_OPTIONS: readonly LanguageOption[] = Object.freeze([
  { id: "all", label: "All languages" },
  ...LANGUAGE_KEYS.map((id): LanguageOption => ({ id, label: LANGUAGE_LABELS[id] })),
]);

/** Whether a text (from storage, say) is exactly one of the dictionary option ids. */
export function isDictionaryOptionId(text: unknown): text is DictionaryOptionId {
  return DICTIONARY_OPTIONS.some((option) => option.id === text);
}

/** Whether a text (a select's value, say) is exactly one of the language option ids. */
export function isLanguageOptionId(text: unknown): text is LanguageOptionId {
  return LANGUAGE_OPTIONS.some((option) => option.id === text);
}
