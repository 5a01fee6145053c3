import { foldText } from "./fold";
import { LANGUAGE_KEYS, type LanguageKey } from "./search-fields";
import type { DictionaryEntry } from "./sources";

/*
 * What the search keeps beside one entry list so that a keystroke costs a
 * few milliseconds over all 127,398 entries. Nothing here changes a result;
 * it only makes the same comparisons cheaper:
 *
 * - Folded texts are also kept in a one-byte form. The web view's substring
 *   search is slow on Myanmar text (every character shares its high byte),
 *   and fast on one-byte strings. ASCII stays as it is and U+1000 to U+107F
 *   become U+0080 to U+00FF; that mapping is one-to-one, so equality,
 *   beginning and occurrence read the same in both forms. An entry with any
 *   other character (an accented Latin letter, a Greek word, a U+0000) is
 *   "plain" and is compared in its real form.
 * - An entry's candidate values are joined into one text, each value
 *   preceded by U+0000 and the last also followed by it: a query that holds
 *   no U+0000 occurs right after one exactly when a value begins with it,
 *   and between two exactly when a value equals it.
 * - Once a long result list needs it, every headword gets its place in the
 *   collation order, so sorting compares integers instead of calling the
 *   collator.
 */

const SEPARATOR = 0;

function byteOf(code: number): number {
  if (code > SEPARATOR && code < 0x80) return code;
  if (code >= 0x1000 && code < 0x1080) return code - 0x1000 + 0x80;
  return -1;
}

/** The one-byte form of a text, or undefined when it holds a character outside the mapping. */
export function encodeText(text: string): string | undefined {
  let encoded = "";
  for (let k = 0; k < text.length; k++) {
    const byte = byteOf(text.charCodeAt(k));
    if (byte < 0) return undefined;
    encoded += String.fromCharCode(byte);
  }
  return encoded;
}

/**
 * One-byte texts of many entries written into one buffer and read back as
 * slices of one string: making 127,398 strings one by one costs far more.
 */
class ByteText {
  private bytes = new Uint8Array(1 << 20);
  length = 0;

  private room(extra: number): void {
    if (this.length + extra <= this.bytes.length) return;
    let size = this.bytes.length * 2;
    while (size < this.length + extra) size *= 2;
    const grown = new Uint8Array(size);
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }

  separator(): void {
    this.room(1);
    this.bytes[this.length++] = SEPARATOR;
  }

  /** Appends the text's one-byte form; on a character outside the mapping appends nothing and returns false. */
  text(text: string): boolean {
    this.room(text.length);
    const start = this.length;
    for (let k = 0; k < text.length; k++) {
      const byte = byteOf(text.charCodeAt(k));
      if (byte < 0) {
        this.length = start;
        return false;
      }
      this.bytes[this.length++] = byte;
    }
    return true;
  }

  toText(): string {
    const chunks: string[] = [];
    for (let start = 0; start < this.length; start += 8192) {
      const chunk = this.bytes.subarray(start, Math.min(this.length, start + 8192));
      chunks.push(String.fromCharCode.apply(null, chunk as unknown as number[]));
    }
    return chunks.join("");
  }
}

/** Appends the values joined with separators; false, with nothing appended, when one cannot be encoded. */
function appendJoined(out: ByteText, lists: readonly (readonly string[] | undefined)[]): boolean {
  const start = out.length;
  out.separator();
  for (const list of lists) {
    if (list === undefined) continue;
    for (const value of list) {
      if (!out.text(value)) {
        out.length = start;
        return false;
      }
      out.separator();
    }
  }
  return true;
}

function sliceAll(out: ByteText, starts: Int32Array): string[] {
  const text = out.toText();
  const slices = new Array<string>(starts.length - 1);
  for (let i = 0; i < slices.length; i++) slices[i] = text.slice(starts[i], starts[i + 1]);
  return slices;
}

// Bundlers turn imported bindings into property reads; loops read a local copy.
export const KEYS: readonly LanguageKey[] = [...LANGUAGE_KEYS];

export interface SearchIndex {
  /** The list as it was when the index was made, to notice a list that was changed since. */
  readonly entries: readonly DictionaryEntry[];
  /** foldText of each headword. */
  readonly folded: readonly string[];
  /** One-byte form of each folded headword; "" for a plain entry. */
  readonly encodedHeadwords: readonly string[];
  /** 1 where the entry must be compared in its real form. */
  readonly plain: Uint8Array;
  /** Positions of the plain entries, in order. */
  readonly plainPositions: readonly number[];
  /** Joined one-byte values per language key, and under "all" every value; made when first searched. */
  readonly joined: Map<LanguageKey | "all", readonly string[]>;
  collation: Int32Array | undefined;
  collationSpan: number;
}

const indexes = new WeakMap<readonly DictionaryEntry[], SearchIndex>();

function sameEntries(a: readonly DictionaryEntry[], b: readonly DictionaryEntry[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function buildIndex(entries: readonly DictionaryEntry[]): SearchIndex {
  const count = entries.length;
  const folded = new Array<string>(count);
  const plain = new Uint8Array(count);
  const plainPositions: number[] = [];
  const lists = new Array<readonly string[] | undefined>(KEYS.length);
  const headwordBytes = new ByteText();
  const valueBytes = new ByteText();
  const headwordStarts = new Int32Array(count + 1);
  const valueStarts = new Int32Array(count + 1);
  for (let i = 0; i < count; i++) {
    const entry = entries[i];
    folded[i] = foldText(entry.headword);
    for (let k = 0; k < KEYS.length; k++) lists[k] = entry.fields[KEYS[k]];
    const headwordStart = headwordBytes.length;
    if (!headwordBytes.text(folded[i]) || !appendJoined(valueBytes, lists)) {
      headwordBytes.length = headwordStart;
      plain[i] = 1;
      plainPositions.push(i);
    }
    headwordStarts[i + 1] = headwordBytes.length;
    valueStarts[i + 1] = valueBytes.length;
  }
  const joined = new Map<LanguageKey | "all", readonly string[]>([["all", sliceAll(valueBytes, valueStarts)]]);
  return {
    entries: entries.slice(),
    folded,
    encodedHeadwords: sliceAll(headwordBytes, headwordStarts),
    plain,
    plainPositions,
    joined,
    collation: undefined,
    collationSpan: 0,
  };
}

/** The index of an entry list, made on its first search and kept while the list stays the same. */
export function searchIndex(entries: readonly DictionaryEntry[]): SearchIndex {
  let index = indexes.get(entries);
  if (index === undefined || !sameEntries(index.entries, entries)) {
    index = buildIndex(entries);
    indexes.set(entries, index);
  }
  return index;
}

/** Joined one-byte values of one key (or of all) per entry; "" for plain entries and for entries without the key. */
export function joinedValues(index: SearchIndex, key: LanguageKey | "all"): readonly string[] {
  let joined = index.joined.get(key);
  if (joined === undefined) {
    const { entries, plain } = index;
    const bytes = new ByteText();
    const starts = new Int32Array(entries.length + 1);
    for (let i = 0; i < entries.length; i++) {
      const values = entries[i].fields[key as LanguageKey];
      if (plain[i] === 0 && values !== undefined) appendJoined(bytes, [values]);
      starts[i + 1] = bytes.length;
    }
    joined = sliceAll(bytes, starts);
    index.joined.set(key, joined);
  }
  return joined;
}

// One collator for the life of the page; it compares exactly as
// String.prototype.localeCompare does with no arguments.
let collator: Intl.Collator | undefined;

export function compareHeadwords(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}

/** Each entry's place in the collation order of the headwords as stored; equal headwords share a place. */
export function collationOf(index: SearchIndex): Int32Array {
  if (index.collation !== undefined) return index.collation;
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
