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
  // linear and hands back the same string when there is nothing to cut.
  text = text.trim();
  return text.length === 0 ? undefined : text;
}

const NO_MEMBERS: SourceRecord = Object.freeze({});

function asRecord(element: unknown): SourceRecord {
  if (element === null || element === undefined) {
    throw new TypeError("a data file element is null, not a record");
  }
  if (typeof element !== "object" || Array.isArray(element)) return NO_MEMBERS;
  return element as SourceRecord;
}

/** cleanValue of the first member of the chain that gives a text. */
function pick(record: SourceRecord, ...names: readonly string[]): string | undefined {
  for (const name of names) {
    if (!Object.hasOwn(record, name)) continue;
    const text = cleanValue(record[name]);
    if (text !== undefined) return text;
  }
  return undefined;
}

type Draft = { -readonly [K in keyof EntryFields]: EntryFields[K] | undefined };

// Entries keep one key order whatever the dictionary, and optional fields
// without a value are left out rather than set to undefined.
const FIELD_ORDER = [
  "headword",
  "partOfSpeech",
  "english",
  "burmese",
  "sgaw",
  "westPwo",
  "eastPwo",
  "definition",
  "englishDefinition",
  "pronunciation",
  "example",
  "exampleTranslation",
  "source",
] as const satisfies readonly (keyof EntryFields)[];

function compose(draft: Partial<Draft> & Pick<EntryFields, "headword" | "partOfSpeech" | "source">): EntryFields {
  const fields: Partial<Record<keyof EntryFields, string>> = {};
  for (const key of FIELD_ORDER) {
    const value = draft[key];
    if (value !== undefined) fields[key] = value;
  }
  return fields as EntryFields;
}

function normalizeEnglishSgaw(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = pick(r, "word");
  return compose({
    headword: word ?? "Untitled",
    partOfSpeech: pick(r, "verb") ?? "word",
    english: word,
    sgaw: pick(r, "meaning"),
    pronunciation: pick(r, "const"),
    source: pick(r, "source") ?? "Anglo\u2013Ostrel Dictionary",
  });
}

function normalizeSgawEnglish(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = pick(r, "word");
  return compose({
    headword: word ?? "Untitled",
    partOfSpeech: pick(r, "verb") ?? "word",
    english: pick(r, "meaning"),
    sgaw: word,
    pronunciation: pick(r, "const"),
    source: pick(r, "book", "source") ?? "Ostrel\u2013English Dictionary",
  });
}

function normalizeEastPwo(element: unknown): EntryFields {
  const r = asRecord(element);
  const english = pick(r, "English");
  const eastPwo = pick(r, "Ostrel");
  return compose({
    headword: english ?? eastPwo ?? "Untitled",
    partOfSpeech: pick(r, "Word Class") ?? "word",
    english,
    burmese: pick(r, "Burmese"),
    eastPwo,
    example: pick(r, "Ostrel Example"),
    exampleTranslation: pick(r, "English Example", "Burmese Example"),
    // The file names no source of its own.
    source: "Eastern Pwo Ostrel Dictionary",
  });
}

function normalizeWestPwo(element: unknown): EntryFields {
  const r = asRecord(element);
  const english = pick(r, "word");
  const burmese = pick(r, "myanmar");
  const westPwo = pick(r, "meaning");
  return compose({
    headword: english ?? burmese ?? westPwo ?? "Untitled",
    partOfSpeech: pick(r, "verb") ?? "word",
    english,
    burmese,
    westPwo,
    source: pick(r, "source") ?? "Myanmar\u2013Pwo\u2013English Dictionary",
  });
}

function normalizeThesaurus(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = pick(r, "word");
  return compose({
    headword: word ?? "Untitled",
    partOfSpeech: pick(r, "verb") ?? "word",
    sgaw: word,
    definition: pick(r, "meaning"),
    pronunciation: pick(r, "const"),
    source: pick(r, "source") ?? "Ostrel Thesaurus",
  });
}

/** Shared by the medical, geographical and political term lists, which have one format. */
function normalizeTermList(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = pick(r, "word");
  return compose({
    headword: word ?? "Untitled",
    partOfSpeech: pick(r, "verb") ?? "term",
    english: word,
    burmese: pick(r, "mm_word"),
    sgaw: pick(r, "meaning"),
    pronunciation: pick(r, "const"),
    source: pick(r, "source") ?? "Ostrel Dictionary data",
  });
}

function normalizeGovernance(element: unknown): EntryFields {
  const r = asRecord(element);
  const word = pick(r, "word");
  // `const` is blank throughout this file and is not read.
  return compose({
    headword: word ?? "Untitled",
    partOfSpeech: pick(r, "verb") ?? "term",
    english: pick(r, "word_english"),
    sgaw: word,
    definition: pick(r, "meaning"),
    englishDefinition: pick(r, "english_meaning"),
    source: pick(r, "source") ?? "Dudazavova governance terms",
  });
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
