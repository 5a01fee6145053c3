import { foldText } from "./fold";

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
// The fields that feed each key, in order: english from english, partOfSpeech,
// englishDefinition and exampleTranslation; burmese from burmese; sgaw from
// sgaw, definition, pronunciation and example; eastPwo from eastPwo and
// example; westPwo from westPwo.

/** The folded value of one field, or undefined for a field that is absent, empty or folds to nothing. */
function folded(value: string | undefined): string | undefined {
  if (value === undefined || value === "") return undefined;
  const text = foldText(value);
  // Cleaned values never fold to nothing; the check keeps the promise that
  // every search value is non-empty for any caller.
  return text === "" ? undefined : text;
}

// Where one key's values are gathered before they are copied out. The lists
// live as long as the page, and a list copied at its final length is smaller
// in the web view's engine than one grown by pushing or written as a literal.
// Each key has a function of its own arity: a rest parameter would make an
// array for every call.
const gathered: string[] = ["", "", "", ""];

function copied(count: number): string[] | undefined {
  if (count === 0) return undefined;
  const list = gathered.slice(0, count);
  gathered.fill("");
  return list;
}

function values1(a: string | undefined): string[] | undefined {
  const first = folded(a);
  if (first === undefined) return undefined;
  gathered[0] = first;
  return copied(1);
}

function values2(a: string | undefined, b: string | undefined): string[] | undefined {
  let count = 0;
  const first = folded(a);
  if (first !== undefined) gathered[count++] = first;
  const second = folded(b);
  if (second !== undefined) gathered[count++] = second;
  return copied(count);
}

function values4(a: string | undefined, b: string | undefined, c: string | undefined, d: string | undefined): string[] | undefined {
  let count = 0;
  const w = folded(a);
  if (w !== undefined) gathered[count++] = w;
  const x = folded(b);
  if (x !== undefined) gathered[count++] = x;
  const y = folded(c);
  if (y !== undefined) gathered[count++] = y;
  const z = folded(d);
  if (z !== undefined) gathered[count++] = z;
  return copied(count);
}

/**
 * One frozen English list per word class, for the entries whose only English
 * value is their word class (the whole thesaurus, and the Pwo entries without
 * an English word). The word classes are a few hundred, the entries tens of
 * thousands, and no one changes a list once it is built. Each word class is
 * folded when it is first met, as every value is folded when its entry is made.
 */
const wordClassLists = new Map<string, readonly string[] | undefined>();

function wordClassList(partOfSpeech: string | undefined): readonly string[] | undefined {
  if (partOfSpeech === undefined) return undefined;
  if (wordClassLists.has(partOfSpeech)) return wordClassLists.get(partOfSpeech);
  const list = values1(partOfSpeech);
  const frozen = list === undefined ? undefined : Object.freeze(list);
  wordClassLists.set(partOfSpeech, frozen);
  return frozen;
}

function isBlank(value: string | undefined): boolean {
  return value === undefined || value === "";
}

export function buildSearchFields(fields: SearchableFields): SearchFields {
  // Keys are set by name in language order, so that entries with the same keys share one shape.
  const result: { -readonly [K in LanguageKey]?: readonly string[] } = {};
  const english =
    isBlank(fields.english) && isBlank(fields.englishDefinition) && isBlank(fields.exampleTranslation)
      ? wordClassList(fields.partOfSpeech)
      : values4(fields.english, fields.partOfSpeech, fields.englishDefinition, fields.exampleTranslation);
  if (english !== undefined) result.english = english;
  const burmese = values1(fields.burmese);
  if (burmese !== undefined) result.burmese = burmese;
  const sgaw = values4(fields.sgaw, fields.definition, fields.pronunciation, fields.example);
  if (sgaw !== undefined) result.sgaw = sgaw;
  const eastPwo = values2(fields.eastPwo, fields.example);
  if (eastPwo !== undefined) result.eastPwo = eastPwo;
  const westPwo = values1(fields.westPwo);
  if (westPwo !== undefined) result.westPwo = westPwo;
  return result;
}
