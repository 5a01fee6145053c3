import { foldText } from "./fold";
import { LANGUAGE_KEYS, type LanguageKey } from "./search-fields";
import type { DictionaryEntry } from "./sources";

/*
 * What the search keeps beside one entry list so that a keystroke over all
 * 127,398 entries stays within a frame. Nothing here changes a result; it
 * makes the same comparisons cheaper:
 *
 * - Folded texts are also kept in a one-byte form. The web view's substring
 *   search is slow on Myanmar text (every character shares its high byte)
 *   and fast on one-byte strings. ASCII stays as it is and U+1000 to U+107F
 *   become U+0080 to U+00FF; the mapping is one-to-one, so equality,
 *   beginning and occurrence read the same in both forms. An entry whose
 *   values hold any other character (an accented letter, a Greek word, a
 *   U+0000) is "plain": it stays out of the one-byte texts and is compared
 *   in its real form. Headwords are always compared in their real form.
 * - The one-byte values of all entries are joined into one long text, so
 *   that one substring search runs over every entry at once and only the
 *   entries where it stops are looked at. Each value is preceded by U+0000
 *   and the entry's last value also followed by it: within one entry's part,
 *   a query without U+0000 occurs right after one exactly where a value
 *   begins with it, and between two exactly where a value equals it.
 * - Headwords are folded once, with their first code units side by side, so
 *   that only headwords that can begin with the query are compared.
 * - Once a long result list needs it, every headword gets its place in the
 *   collation order, so that sorting compares integers.
 */

export const SEPARATOR = 0;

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

/** A growing buffer of one-byte text, read back as one flat string. */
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

  /** Sets, in `bits` from word `word` on, the bit of every byte from `start` to the end. */
  markBytes(start: number, bits: Uint32Array, word: number): void {
    for (let k = start; k < this.length; k++) {
      const byte = this.bytes[k];
      bits[word + (byte >>> 5)] |= 1 << (byte & 31);
    }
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

/** A growing list of offsets. */
class Offsets {
  values = new Int32Array(1 << 16);
  length = 0;

  push(value: number): void {
    if (this.length === this.values.length) {
      const grown = new Int32Array(this.values.length * 2);
      grown.set(this.values);
      this.values = grown;
    }
    this.values[this.length++] = value;
  }

  toArray(): Int32Array {
    return this.values.slice(0, this.length);
  }
}

/**
 * Many entries' one-byte values in one string. Entry i holds the part from
 * `starts[i]` to `starts[i + 1]` (empty for an entry left out): each value
 * after a separator, and one more separator at the end. Its values begin at
 * the offsets `valueStarts[valueFrom[i]]` up to `valueFrom[i + 1]`.
 */
export interface JoinedText {
  readonly text: string;
  readonly starts: Int32Array;
  readonly valueStarts: Int32Array;
  readonly valueFrom: Int32Array;
  /**
   * Which one-byte characters each entry's values hold: 256 bits, in words
   * `BYTE_SET_WORDS * i` onwards. A query of one character needs no search
   * through the text at all.
   */
  readonly byteSets: Uint32Array;
}

export const BYTE_SET_WORDS = 8;

class JoinedBuilder {
  private readonly bytes = new ByteText();
  private readonly valueStarts = new Offsets();
  private readonly starts: Int32Array;
  private readonly valueFrom: Int32Array;
  private readonly byteSets: Uint32Array;

  constructor(count: number) {
    this.starts = new Int32Array(count + 1);
    this.valueFrom = new Int32Array(count + 1);
    this.byteSets = new Uint32Array(count * BYTE_SET_WORDS);
  }

  /** Adds entry i's values; adds nothing and returns false if one has no one-byte form. */
  add(i: number, lists: readonly (readonly string[] | undefined)[]): boolean {
    const start = this.bytes.length;
    const firstValue = this.valueStarts.length;
    let written = true;
    for (const list of lists) {
      if (list === undefined) continue;
      for (const value of list) {
        this.bytes.separator();
        this.valueStarts.push(this.bytes.length);
        if (!this.bytes.text(value)) written = false;
        if (!written) break;
      }
      if (!written) break;
    }
    if (!written) {
      this.bytes.length = start;
      this.valueStarts.length = firstValue;
    } else if (this.valueStarts.length > firstValue) {
      this.bytes.separator();
      this.bytes.markBytes(start, this.byteSets, i * BYTE_SET_WORDS);
    }
    this.starts[i + 1] = this.bytes.length;
    this.valueFrom[i + 1] = this.valueStarts.length;
    return written;
  }

  finish(): JoinedText {
    return {
      text: this.bytes.toText(),
      starts: this.starts,
      valueStarts: this.valueStarts.toArray(),
      valueFrom: this.valueFrom,
      byteSets: this.byteSets,
    };
  }
}

/**
 * The entry whose range (by `starts`) holds offset `at` of a joined text, looking no
 * earlier than entry `from`. Matches are met in increasing order and often
 * in neighbouring entries, so a few steps forward come before halving.
 */
export function entryAt(starts: Int32Array, at: number, from = 0): number {
  const last = starts.length - 2;
  let low = from;
  for (let step = 0; step < 8 && low < last; step++) {
    if (starts[low + 1] > at) return low;
    low++;
  }
  let high = last;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= at) low = middle;
    else high = middle - 1;
  }
  return low;
}

// Bundlers turn imported bindings into property reads; loops read a local copy.
export const KEYS: readonly LanguageKey[] = [...LANGUAGE_KEYS];

/** The parts of the index that the first query needs, made together in one pass. */
export interface FoldedTexts {
  /** foldText of each headword. */
  readonly folded: readonly string[];
  /** 1 where the entry is compared in its real form. */
  readonly plain: Uint8Array;
  /** Positions of the plain entries, in order. */
  readonly plainPositions: readonly number[];
  /** The first code unit of each folded headword, 0 for an empty one. */
  readonly firstUnits: Uint16Array;
  /** Every one-byte value of each entry. */
  readonly allValues: JoinedText;
}

export interface SearchIndex {
  /** The list as it was when the index was made, to notice a list that was changed since. */
  readonly entries: readonly DictionaryEntry[];
  texts: FoldedTexts | undefined;
  /** The building of `texts`, once begun and until it ends. */
  textsWork: PendingWork | undefined;
  /** Joined one-byte values per language key; made when first searched. */
  readonly values: Map<LanguageKey, JoinedText>;
  /** First and one past the last position of each dictionary's entries. */
  spans: Map<string, readonly [number, number]> | undefined;
  /** Position of each entry id. */
  positions: Map<string, number> | undefined;
  collation: Int32Array | undefined;
  collationSpan: number;
  /** The building of `collation`, once begun and until it ends. */
  collationWork: PendingWork | undefined;
}

/**
 * Work that the search can do ahead of its first query, in pieces: it yields
 * now and then so that a caller can spread it over many turns of the event
 * loop, and leaves its result in the index when it ends. A query that needs
 * the result before then runs the rest at once; either way the result is the
 * same.
 */
export type PendingWork = Generator<void, void, void>;

/** How many entries or comparisons go between two yields: a fraction of a millisecond each. */
const ENTRIES_PER_PIECE = 512;

function* buildTexts(index: SearchIndex): PendingWork {
  const { entries } = index;
  const count = entries.length;
  const folded = new Array<string>(count);
  const plain = new Uint8Array(count);
  const plainPositions: number[] = [];
  const lists = new Array<readonly string[] | undefined>(KEYS.length);
  const firstUnits = new Uint16Array(count);
  const values = new JoinedBuilder(count);
  for (let i = 0; i < count; i++) {
    const entry = entries[i];
    folded[i] = foldText(entry.headword);
    firstUnits[i] = folded[i].length > 0 ? folded[i].charCodeAt(0) : 0;
    for (let k = 0; k < KEYS.length; k++) lists[k] = entry.fields[KEYS[k]];
    if (!values.add(i, lists)) {
      plain[i] = 1;
      plainPositions.push(i);
    }
    if (i % ENTRIES_PER_PIECE === ENTRIES_PER_PIECE - 1) yield;
  }
  index.texts = { folded, plain, plainPositions, firstUnits, allValues: values.finish() };
}

function runToEnd(work: PendingWork): void {
  while (!work.next().done);
}

const indexes = new WeakMap<readonly DictionaryEntry[], SearchIndex>();

/**
 * Whether the list still holds what the index was made from. The page never
 * changes a list in place (a new list is new state), so a look at its length
 * and at a spread of positions is enough to notice a caller that reuses an
 * array for other entries, without a full pass on every keystroke.
 */
function sameEntries(a: readonly DictionaryEntry[], b: readonly DictionaryEntry[]): boolean {
  if (a.length !== b.length) return false;
  const step = Math.max(1, a.length >> 8);
  for (let i = 0; i < a.length; i += step) if (a[i] !== b[i]) return false;
  return a.length === 0 || a[a.length - 1] === b[b.length - 1];
}

/**
 * The index of an entry list, kept while the list stays the same. Its parts
 * are made when first needed.
 */
export function searchIndex(entries: readonly DictionaryEntry[]): SearchIndex {
  let index = indexes.get(entries);
  if (index === undefined || !sameEntries(index.entries, entries)) {
    index = {
      entries: entries.slice(),
      texts: undefined,
      textsWork: undefined,
      values: new Map(),
      spans: undefined,
      positions: undefined,
      collation: undefined,
      collationSpan: 0,
      collationWork: undefined,
    };
    indexes.set(entries, index);
  }
  return index;
}

export function foldedTexts(index: SearchIndex): FoldedTexts {
  if (index.texts === undefined) runToEnd((index.textsWork ??= buildTexts(index)));
  return index.texts as FoldedTexts;
}

/**
 * Everything the search makes ahead of its first query, as one piece of work
 * that yields between pieces: the folded headwords and joined values, then
 * the collation places. Parts that a query has meanwhile finished are skipped.
 */
export function* preparation(index: SearchIndex): PendingWork {
  const texts = (index.textsWork ??= buildTexts(index));
  while (index.texts === undefined && !texts.next().done) yield;
  const collation = (index.collationWork ??= buildCollation(index));
  while (index.collation === undefined && !collation.next().done) yield;
}

/** First and one past the last position of a dictionary's entries; [0, 0] when it has none. */
export function dictionarySpan(index: SearchIndex, id: string): readonly [number, number] {
  if (index.spans === undefined) {
    const spans = new Map<string, [number, number]>();
    index.entries.forEach((entry, i) => {
      const span = spans.get(entry.sourceId);
      if (span === undefined) spans.set(entry.sourceId, [i, i + 1]);
      else span[1] = i + 1;
    });
    index.spans = spans;
  }
  return index.spans.get(id) ?? [0, 0];
}

/** The position of the entry with this id, if any. */
export function positionOfId(index: SearchIndex, id: string): number | undefined {
  if (index.positions === undefined) {
    const positions = new Map<string, number>();
    // Ids are unique; should a list repeat one, its first entry answers.
    for (let i = index.entries.length - 1; i >= 0; i--) positions.set(index.entries[i].id, i);
    index.positions = positions;
  }
  return index.positions.get(id);
}

/** The joined one-byte values of one key, or of every key under "all". */
export function joinedValues(index: SearchIndex, key: LanguageKey | "all"): JoinedText {
  const texts = foldedTexts(index);
  if (key === "all") return texts.allValues;
  let joined = index.values.get(key);
  if (joined === undefined) {
    const { entries } = index;
    const builder = new JoinedBuilder(entries.length);
    const lists: (readonly string[] | undefined)[] = [undefined];
    for (let i = 0; i < entries.length; i++) {
      lists[0] = texts.plain[i] === 0 ? entries[i].fields[key] : undefined;
      builder.add(i, lists);
    }
    joined = builder.finish();
    index.values.set(key, joined);
  }
  return joined;
}

/**
 * The page's collation of headwords. localeCompare with no arguments is the
 * default locale's collator with default options, and the web view answers
 * it faster than a collator object for the many one-byte headwords.
 */
export function compareHeadwords(a: string, b: string): number {
  return a.localeCompare(b);
}

/** Each entry's place in the collation order of the headwords as stored; equal headwords share a place. */
export function collationOf(index: SearchIndex): Int32Array {
  if (index.collation === undefined) runToEnd((index.collationWork ??= buildCollation(index)));
  return index.collation as Int32Array;
}

/** Headwords sorted in runs of this many, then merged: each run or stretch of merging is one piece. */
const SORTED_RUN = 256;

/**
 * `words` in collation order, by a merge sort that yields between pieces. The
 * sort need not be stable: the words are distinct, and words that the
 * collator holds equal end up side by side in any order, as with any sort.
 */
function* sortWords(words: string[]): Generator<void, string[], void> {
  const count = words.length;
  for (let start = 0; start < count; start += SORTED_RUN) {
    const run = words.slice(start, start + SORTED_RUN).sort(compareHeadwords);
    for (let k = 0; k < run.length; k++) words[start + k] = run[k];
    yield;
  }
  let from = words;
  let to = new Array<string>(count);
  for (let width = SORTED_RUN; width < count; width *= 2) {
    for (let low = 0; low < count; low += 2 * width) {
      const middle = Math.min(low + width, count);
      const high = Math.min(low + 2 * width, count);
      let a = low;
      let b = middle;
      let out = low;
      while (a < middle && b < high) {
        to[out++] = compareHeadwords(from[a], from[b]) <= 0 ? from[a++] : from[b++];
        if (out % ENTRIES_PER_PIECE === 0) yield;
      }
      while (a < middle) to[out++] = from[a++];
      while (b < high) to[out++] = from[b++];
    }
    [from, to] = [to, from];
  }
  return from;
}

function* buildCollation(index: SearchIndex): PendingWork {
  const { entries } = index;
  const seen = new Set<string>();
  const words: string[] = [];
  for (let i = 0; i < entries.length; i++) {
    const headword = entries[i].headword;
    if (!seen.has(headword)) {
      seen.add(headword);
      words.push(headword);
    }
  }
  yield;
  const distinct = yield* sortWords(words);
  const placeOf = new Map<string, number>();
  let place = 0;
  for (let d = 0; d < distinct.length; d++) {
    // Headwords that the collator holds equal share a place, so their order
    // is left to the stable tie-break, as a direct sort would leave it.
    if (d > 0 && compareHeadwords(distinct[d - 1], distinct[d]) !== 0) place++;
    placeOf.set(distinct[d], place);
    if (d % ENTRIES_PER_PIECE === ENTRIES_PER_PIECE - 1) yield;
  }
  const collation = new Int32Array(entries.length);
  for (let i = 0; i < entries.length; i++) collation[i] = placeOf.get(entries[i].headword) ?? 0;
  index.collation = collation;
  index.collationSpan = place + 1;
}
