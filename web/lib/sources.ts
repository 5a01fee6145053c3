import { buildSearchFields, type SearchFields } from "./search-fields";

/**
 * One element of a data file: a flat JSON object under the file's own member
 * names. Records are known only by their position in the file.
 */
export type SourceRecord = { readonly [member: string]: unknown };

export type DictionaryId =
  | "english-sgaw"
  | "sgaw-english"
  | "east-pwo"
  | "west-pwo"
  | "thesaurus"
  | "medical"
  | "geo"
  | "political"
  | "governance";

/** What a normaliser makes of one record: every entry field but the ids and search values. */
export interface EntryFields {
  readonly headword: string;
  readonly partOfSpeech: string;
  readonly english?: string;
  readonly burmese?: string;
  readonly sgaw?: string;
  readonly westPwo?: string;
  readonly eastPwo?: string;
  readonly definition?: string;
  readonly englishDefinition?: string;
  readonly pronunciation?: string;
  readonly example?: string;
  readonly exampleTranslation?: string;
  readonly source: string;
}

export interface DictionaryEntry extends EntryFields {
  /** Dictionary id, a hyphen and the record's 0-based position in its file. */
  readonly id: string;
  readonly sourceId: DictionaryId;
  readonly fields: SearchFields;
}

export interface DictionarySource {
  readonly id: DictionaryId;
  readonly label: string;
  /** File name under "/assets/". */
  readonly file: string;
  /**
   * Turns one element of the file into entry fields. Any element that is not
   * an object reads as a record without members; a JSON null throws, which
   * makes the loader drop the whole file.
   */
  readonly normalize: (record: unknown, position?: number) => EntryFields;
}

/**
 * A number as its shortest decimal text. String() already gives that for
 * every integer below 1e21; from there on it switches to an exponent, which
 * is expanded here from the same shortest digits ("1e+23" reads as a 1 and
 * 23 zeros, not as the digits of the nearest binary value).
 */
function numberText(value: number): string {
  const text = String(value);
  const exponentAt = text.indexOf("e+");
  if (exponentAt < 0) return text;
  const sign = text.startsWith("-") ? "-" : "";
  const mantissa = text.slice(sign.length, exponentAt);
  const point = mantissa.indexOf(".");
  const digits = point < 0 ? mantissa : mantissa.slice(0, point) + mantissa.slice(point + 1);
  const wholeDigits = Number(text.slice(exponentAt + 2)) + 1;
  return sign + digits + "0".repeat(wholeDigits - digits.length);
}

/**
 * One member value as a trimmed, non-empty text, or undefined for a missing
 * member, null, or blank. Arrays and objects (which no data file holds) read
 * as no value rather than as some made-up text.
 */
export function cleanValue(value: unknown): string | undefined {
  let text: string;
  if (typeof value === "string") text = value;
  else if (typeof value === "number") text = numberText(value);
  else if (typeof value === "boolean") text = value ? "true" : "false";
  else return undefined;
  // The white space cut from the ends is exactly trim()'s: tab, line feed,
  // vertical tab, form feed, carriage return, the space separators, U+2028,
  // U+2029 and U+FEFF. U+0085 and the zero-width characters stay. trim() is
  // linear and hands back the same string when there is nothing to cut; it is
  // only called where an end could be white space, which saves the call for
  // nearly every value.
  const last = text.length - 1;
  if (last < 0) return undefined;
  if (mayBeSpace(text.charCodeAt(0)) || mayBeSpace(text.charCodeAt(last))) text = text.trim();
  return text.length === 0 ? undefined : text;
}

/** False only for a code unit that is surely not white space: above U+0020, not U+00A0, and below U+1680. */
function mayBeSpace(code: number): boolean {
  return code <= 0x20 || code === 0xa0 || code >= 0x1680;
}

const NO_MEMBERS: SourceRecord = Object.freeze({});

function asRecord(element: unknown): SourceRecord {
  if (element === null || element === undefined) {
    throw new TypeError("a data file element is null, not a record");
  }
  if (typeof element !== "object" || Array.isArray(element)) return NO_MEMBERS;
  return element as SourceRecord;
}

/**
 * The cleaned value of one member, read only from the record itself: a member
 * that the record lacks reads as no value even where a prototype has one.
 */
function member(record: SourceRecord, name: string): string | undefined {
  return Object.hasOwn(record, name) ? cleanValue(record[name]) : undefined;
}

/**
 * One copy of each word class and source title for the life of the page. They
 * repeat in almost every record, and the parser gives every record a copy of
 * its own; the entries live as long as the page, so sharing them saves several
 * megabytes. Only these two fields go through it: their distinct values are a
 * few hundred, while a map of every word would cost more than it saves.
 */
const sharedTexts = new Map<string, string>();

function shared(text: string | undefined): string | undefined {
  if (text === undefined) return undefined;
  const known = sharedTexts.get(text);
  if (known !== undefined) return known;
  sharedTexts.set(text, text);
  return text;
}

type Draft = { -readonly [K in keyof EntryFields]: EntryFields[K] };

/**
 * The entry fields in the one key order that every entry keeps, whatever its
 * dictionary; an optional field without a value is left out rather than set to
 * undefined. Each field is set by name, in order, so that every entry of one
 * combination of fields shares one object shape. The optional fields come as
 * arguments in that order, not in an object of their own, which would be one
 * more object made and dropped for every record.
 */
function compose(
  headword: string,
  partOfSpeech: string,
  source: string,
  english: string | undefined,
  burmese: string | undefined,
  sgaw: string | undefined,
  westPwo: string | undefined,
  eastPwo: string | undefined,
  definition: string | undefined,
  englishDefinition: string | undefined,
  pronunciation: string | undefined,
  example: string | undefined,
  exampleTranslation: string | undefined,
): EntryFields {
  const fields: Draft = { headword, partOfSpeech } as Draft;
  if (english !== undefined) fields.english = english;
  if (burmese !== undefined) fields.burmese = burmese;
  if (sgaw !== undefined) fields.sgaw = sgaw;
  if (westPwo !== undefined) fields.westPwo = westPwo;
  if (eastPwo !== undefined) fields.eastPwo = eastPwo;
  if (definition !== undefined) fields.definition = definition;
  if (englishDefinition !== undefined) fields.englishDefinition = englishDefinition;
  if (pronunciation !== undefined) fields.pronunciation = pronunciation;
  if (example !== undefined) fields.example = example;
  if (exampleTranslation !== undefined) fields.exampleTranslation = exampleTranslation;
  fields.source = source;
  return fields;
}

// The optional fields, in compose's order: english, burmese, sgaw, westPwo, eastPwo, definition,
// englishDefinition, pronunciation, example, exampleTranslation.

function normalizeEnglishSgaw(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = member(r, "word");
  const pronunciation = member(r, "const");
  return compose(
    word ?? "Untitled", shared(member(r, "verb")) ?? "word", shared(member(r, "source")) ?? "Anglo\u2013Ostrel Dictionary",
    word, undefined, member(r, "meaning"), undefined, undefined, undefined, undefined, pronunciation, undefined, undefined,
  );
}

function normalizeSgawEnglish(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = member(r, "word");
  const source = member(r, "book") ?? member(r, "source");
  const english = member(r, "meaning");
  const pronunciation = member(r, "const");
  return compose(
    word ?? "Untitled", shared(member(r, "verb")) ?? "word", shared(source) ?? "Ostrel\u2013English Dictionary",
    english, undefined, word, undefined, undefined, undefined, undefined, pronunciation, undefined, undefined,
  );
}

function normalizeEastPwo(element: unknown): EntryFields {
  const r = asRecord(element);
  const english = member(r, "English");
  const eastPwo = member(r, "Ostrel");
  const partOfSpeech = shared(member(r, "Word Class")) ?? "word";
  const burmese = member(r, "Burmese");
  const example = member(r, "Ostrel Example");
  const exampleTranslation = member(r, "English Example") ?? member(r, "Burmese Example");
  // The file names no source of its own.
  return compose(
    english ?? eastPwo ?? "Untitled", partOfSpeech, "Eastern Pwo Ostrel Dictionary",
    english, burmese, undefined, undefined, eastPwo, undefined, undefined, undefined, example, exampleTranslation,
  );
}

function normalizeWestPwo(element: unknown): EntryFields {
  const r = asRecord(element);
  const english = member(r, "word");
  const burmese = member(r, "myanmar");
  const westPwo = member(r, "meaning");
  return compose(
    english ?? burmese ?? westPwo ?? "Untitled", shared(member(r, "verb")) ?? "word", shared(member(r, "source")) ?? "Myanmar\u2013Pwo\u2013English Dictionary",
    english, burmese, undefined, westPwo, undefined, undefined, undefined, undefined, undefined, undefined,
  );
}

function normalizeThesaurus(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = member(r, "word");
  const definition = member(r, "meaning");
  const pronunciation = member(r, "const");
  return compose(
    word ?? "Untitled", shared(member(r, "verb")) ?? "word", shared(member(r, "source")) ?? "Ostrel Thesaurus",
    undefined, undefined, word, undefined, undefined, definition, undefined, pronunciation, undefined, undefined,
  );
}

/** Shared by the medical, geographical and political term lists, which have one format. */
function normalizeTermList(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = member(r, "word");
  const burmese = member(r, "mm_word");
  const sgaw = member(r, "meaning");
  const pronunciation = member(r, "const");
  return compose(
    word ?? "Untitled", shared(member(r, "verb")) ?? "term", shared(member(r, "source")) ?? "Ostrel Dictionary data",
    word, burmese, sgaw, undefined, undefined, undefined, undefined, pronunciation, undefined, undefined,
  );
}

function normalizeGovernance(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = member(r, "word");
  const english = member(r, "word_english");
  const definition = member(r, "meaning");
  const englishDefinition = member(r, "english_meaning");
  // `const` is blank throughout this file and is not read.
  return compose(
    word ?? "Untitled", shared(member(r, "verb")) ?? "term", shared(member(r, "source")) ?? "Dudazavova governance terms",
    english, undefined, word, undefined, undefined, definition, englishDefinition, undefined, undefined, undefined,
  );
}

const TERM_LISTS = ["medical", "geo", "political"] as const;

const TERM_LIST_LABELS: { readonly [K in (typeof TERM_LISTS)[number]]: string } = {
  medical: "Ostrel Medical",
  geo: "Geographical & Environmental",
  political: "Political Terms",
};

/** The nine dictionaries, in the order of loading, of the entry list and of the sidebar. */
export const DICTIONARY_SOURCES: readonly DictionarySource[] = Object.freeze([
  { id: "english-sgaw", label: "English \u2013 Sgaw Ostrel", file: "cenglishtoostrel.json", normalize: normalizeEnglishSgaw },
  { id: "sgaw-english", label: "Sgaw Ostrel \u2013 English", file: "ostreltoenglish.json", normalize: normalizeSgawEnglish },
  { id: "east-pwo", label: "English \u2013 East Pwo Ostrel", file: "epod.json", normalize: normalizeEastPwo },
  { id: "west-pwo", label: "English \u2013 West Pwo Ostrel", file: "englishtopwo.json", normalize: normalizeWestPwo },
  { id: "thesaurus", label: "Ostrel Thesaurus", file: "thesaurus.json", normalize: normalizeThesaurus },
  ...TERM_LISTS.map(
    (id): DictionarySource => ({ id, label: TERM_LIST_LABELS[id], file: `${id}.json`, normalize: normalizeTermList }),
  ),
  { id: "governance", label: "Dudazavova Governance Book", file: "zera.json", normalize: normalizeGovernance },
] satisfies DictionarySource[]);

/**
 * The entry for the element at `position` of the source's file. Throws when
 * the element is null (see DictionarySource.normalize).
 */
export function buildEntry(source: DictionarySource, record: unknown, position: number): DictionaryEntry {
  // The normaliser's object is new and no one else holds it: it becomes the
  // entry itself rather than being copied into one, which halves the objects
  // made while the page loads.
  const entry = source.normalize(record, position) as { -readonly [K in keyof DictionaryEntry]: DictionaryEntry[K] };
  entry.id = `${source.id}-${position}`;
  entry.sourceId = source.id;
  entry.fields = buildSearchFields(entry);
  return entry;
}
