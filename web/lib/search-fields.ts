import { foldText } from "./fold";
import type { EntryFields } from "./sources";

/** The search languages, in the order their values are kept and tried. */
export const LANGUAGE_KEYS = ["english", "burmese", "sgaw", "eastPwo", "westPwo"] as const;

export type LanguageKey = (typeof LANGUAGE_KEYS)[number];

/**
 * An entry's folded search values per language. A key without values is
 * absent, so every list present holds at least one non-empty text.
 */
export type SearchFields = { readonly [K in LanguageKey]?: readonly string[] };

type FeedingField =
  | "english"
  | "partOfSpeech"
  | "englishDefinition"
  | "exampleTranslation"
  | "burmese"
  | "sgaw"
  | "definition"
  | "pronunciation"
  | "example"
  | "eastPwo"
  | "westPwo";

/** The entry fields that `buildSearchFields` reads; any of them may be missing. */
export type SearchableFields = { readonly [K in FeedingField]?: string };

// The word class feeds English so that "word" or "term" finds every entry
// without a word class; the example feeds both Sgaw and East Pwo because the
// East Pwo file writes its examples in a script both communities search in.
const FEEDS: { readonly [K in LanguageKey]: readonly FeedingField[] } = {
  english: ["english", "partOfSpeech", "englishDefinition", "exampleTranslation"],
  burmese: ["burmese"],
  sgaw: ["sgaw", "definition", "pronunciation", "example"],
  eastPwo: ["eastPwo", "example"],
  westPwo: ["westPwo"],
};

export function buildSearchFields(fields: SearchableFields): SearchFields {
  const result: { [K in LanguageKey]?: string[] } = {};
  for (const key of LANGUAGE_KEYS) {
    let values: string[] | undefined;
    for (const name of FEEDS[key]) {
      const value = fields[name];
      if (value === undefined || value === "") continue;
      const folded = foldText(value);
      // Cleaned values never fold to nothing; the check keeps the promise
      // that every search value is non-empty for any caller.
      if (folded === "") continue;
      (values ??= []).push(folded);
    }
    if (values !== undefined) result[key] = values;
  }
  return result;
}
