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

// Exactly the white space that may be cut from the ends of a stored value.
// U+0085 and the zero-width characters U+200B to U+200D are text, not space.
const EDGE_SPACE =
  /^[\t\n\v\f\r \u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF]+|[\t\n\v\f\r \u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF]+$/g;

function isEdgeSpace(code: number): boolean {
  return (
    (code >= 0x09 && code <= 0x0d) ||
    code === 0x20 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

function numberText(value: number): string {
  // String() would switch to exponent notation from 1e21 on; an integer
  // should read as its digits however large it is.
  if (Number.isInteger(value) && Math.abs(value) >= 1e21) return BigInt(value).toString();
  return String(value);
}

/**
 * One member value as a trimmed, non-empty text, or undefined for a missing
 * member, null, or blank. Arrays and objects (which no data file holds) read
 * as no value rather than as some made-up text.
 */
export function cleanValue(value: unknown): string | undefined {
  let text: string;
  if (typeof value === "string") text = value;
  else if (typeof value === "number") text = Number.isFinite(value) ? numberText(value) : String(value);
  else if (typeof value === "boolean") text = value ? "true" : "false";
  else return undefined;
  if (text.length === 0) return undefined;
  // Most values have clean ends; skip the regular expression for them.
  if (isEdgeSpace(text.charCodeAt(0)) || isEdgeSpace(text.charCodeAt(text.length - 1))) {
    text = text.replace(EDGE_SPACE, "");
    if (text.length === 0) return undefined;
  }
  return text;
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
  const normalized = source.normalize(record, position);
  return {
    ...normalized,
    id: `${source.id}-${position}`,
    sourceId: source.id,
    fields: buildSearchFields(normalized),
  };
}
