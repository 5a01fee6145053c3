import { collationWork, compareHeadwords, stableOrder } from "./collation";
import { foldText } from "./fold";
import { LANGUAGE_KEYS, type LanguageKey } from "./search-fields";
import type { DictionaryEntry } from "./sources";

/*
 * What the search keeps beside one entry list so that a keystroke over all
 * 127,398 entries costs a fraction of a frame. Nothing here changes a
 * result; it makes the same comparisons cheaper. All of it lives in typed
 * arrays and one long one-byte text; no folded string is kept per entry.
 *
 * - Folded values are kept in a one-byte form. The web view's substring
 *   search is slow on Myanmar text (every character shares its high byte)
 *   and fast on one-byte strings. ASCII stays as it is and U+1000 to U+107F
 *   become U+0080 to U+00FF; the mapping is one-to-one and keeps the order
 *   of code units, so equality, beginning and occurrence read the same in
 *   both forms. An entry whose values hold any other character (an accented
 *   letter, a Greek word, a U+0000) is "plain": it stays out of the one-byte
 *   text and is compared in its real form.
 * - The one-byte values of all entries are joined into one long text, so
 *   that one substring search runs over every entry at once and only the
 *   entries where it stops are looked at. Each value is preceded by U+0000
 *   and the entry's last value also followed by it: within one entry's part,
 *   a query without U+0000 occurs right after one exactly where a value
 *   begins with it, and between two exactly where a value equals it. Each
 *   value's language is kept beside it, so one text serves every language.
 * - The entries are ordered by the first two code units of their folded
 *   headwords: the headwords that can equal or begin with a query lie in one
 *   stretch of that order, found by halving, and only those are folded again.
 * - Every entry has its place in one order of all entries by headword
 *   collation, ties in data order, made once: a result list is read off it
 *   rank by rank, with no sort on a keystroke.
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

  /** Sets bit i in the row (of `rowWords` words) of `bits` of every byte from `start` to the end. */
  markBytes(start: number, bits: Uint32Array, rowWords: number, i: number): void {
    const word = i >>> 5;
    const bit = 1 << (i & 31);
    for (let k = start; k < this.length; k++) bits[this.bytes[k] * rowWords + word] |= bit;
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

/** A growing list of offsets, in `values` up to `length`; it starts in `values` as given, which must not be empty. */
export class Offsets {
  length = 0;

  constructor(public values: Int32Array = new Int32Array(1 << 16)) {}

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
 * the offsets `valueStarts[valueFrom[i]]` up to `valueFrom[i + 1]`, and value
 * v comes from the list `KEYS[valueKeys[v]]`.
 */
export interface JoinedText {
  readonly text: string;
  readonly starts: Int32Array;
  readonly valueStarts: Int32Array;
  readonly valueFrom: Int32Array;
  readonly valueKeys: Uint8Array;
  /**
   * Which entries' values hold each one-byte character: for byte b, one bit
   * per entry, entry i at bit i of the row of `byteRowWords(count)` words
   * from `b * byteRowWords(count)` on. A query of one character needs no
   * search through the text, and its entries are read off one row.
   */
  readonly byteSets: Uint32Array;
}

/** Words in a row of the byte sets of `count` entries. */
export function byteRowWords(count: number): number {
  return (count + 31) >>> 5;
}

/** Whether entry i's values hold the one-byte character `byte`. */
export function holdsByte(values: JoinedText, i: number, byte: number): boolean {
  const rowWords = byteRowWords(values.starts.length - 1);
  return (values.byteSets[byte * rowWords + (i >>> 5)] & (1 << (i & 31))) !== 0;
}

class JoinedBuilder {
  private readonly bytes = new ByteText();
  private readonly valueStarts = new Offsets();
  private readonly valueKeys = new Offsets();
  private readonly starts: Int32Array;
  private readonly valueFrom: Int32Array;
  private readonly byteSets: Uint32Array;

  constructor(count: number) {
    this.starts = new Int32Array(count + 1);
    this.valueFrom = new Int32Array(count + 1);
    this.byteSets = new Uint32Array(256 * byteRowWords(count));
  }

  /** Adds entry i's values, list k under key k; adds nothing and returns false if one has no one-byte form. */
  add(i: number, lists: readonly (readonly string[] | undefined)[]): boolean {
    const start = this.bytes.length;
    const firstValue = this.valueStarts.length;
    let written = true;
    for (let k = 0; k < lists.length && written; k++) {
      const list = lists[k];
      if (list === undefined) continue;
      for (let v = 0; v < list.length; v++) {
        this.bytes.separator();
        this.valueStarts.push(this.bytes.length);
        this.valueKeys.push(k);
        if (!this.bytes.text(list[v])) {
          written = false;
          break;
        }
      }
    }
    if (!written) {
      this.bytes.length = start;
      this.valueStarts.length = firstValue;
      this.valueKeys.length = firstValue;
    } else if (this.valueStarts.length > firstValue) {
      this.bytes.separator();
      this.bytes.markBytes(start, this.byteSets, byteRowWords(this.starts.length - 1), i);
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
      valueKeys: Uint8Array.from(this.valueKeys.toArray()),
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

/** The order of the entries by the first two code units of their folded headwords. */
export interface HeadwordOrder {
  /** Positions of the entries, by key, equal keys in data order. */
  readonly order: Int32Array;
  /** The key of each entry of `order`, increasing. */
  readonly keys: Uint32Array;
}

/** The first two code units of a folded text as one number; a missing unit counts as 0. */
export function headwordKey(folded: string): number {
  const first = folded.length > 0 ? folded.charCodeAt(0) : 0;
  const second = folded.length > 1 ? folded.charCodeAt(1) : 0;
  return (first * 0x10000 + second) >>> 0;
}

/**
 * The folded headwords in their one-byte form, one after another: entry i's
 * from `starts[i]` to `starts[i + 1]`, empty where `plain[i]` is 1 (a
 * headword without that form, folded again when needed).
 */
export interface JoinedHeadwords {
  readonly text: string;
  readonly starts: Int32Array;
  readonly plain: Uint8Array;
}

/** The parts of the index that the first query needs, made together in one pass. */
export interface FoldedTexts {
  readonly headwords: HeadwordOrder;
  readonly heads: JoinedHeadwords;
  /** The folded headwords of the plain entries, beside `plainPositions`. */
  readonly plainHeadwords: readonly string[];
  /** 1 where the entry is compared in its real form. */
  readonly plain: Uint8Array;
  /** Positions of the plain entries, in order. */
  readonly plainPositions: readonly number[];
  /** Every one-byte value of each entry. */
  readonly allValues: JoinedText;
}

export interface SearchIndex {
  /** The list as it was when the index was made, to notice a list that was changed since. */
  readonly entries: readonly DictionaryEntry[];
  texts: FoldedTexts | undefined;
  /** The building of `texts`, once begun and until it ends. */
  textsWork: PendingWork | undefined;
  /** First and one past the last position of each dictionary's entries, and how many there are. */
  spans: Map<string, readonly [number, number, number]> | undefined;
  /** Position of each entry id. */
  positions: Map<string, number> | undefined;
  /** Positions of all entries by headword collation, ties in data order. */
  collated: Int32Array | undefined;
  /** The building of `collated`, once begun and until it ends. */
  collationWork: PendingWork | undefined;
  /**
   * Headwords already folded while `texts` is made elsewhere, by position
   * (missing where not yet folded), for the queries that come before it.
   */
  foldedHeadwords: string[] | undefined;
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

/**
 * Makes the folded texts of entries given one by one, in position order,
 * each as its folded headword and its value lists in the order of KEYS. The
 * same work on the page's thread or in a worker.
 */
export class TextsBuilder {
  private readonly plain: Uint8Array;
  private readonly plainPositions: number[] = [];
  private readonly plainHeadwords: string[] = [];
  private readonly keys: Uint32Array;
  private readonly values: JoinedBuilder;
  private readonly heads = new ByteText();
  private readonly headStarts: Int32Array;
  private readonly plainHeads: Uint8Array;

  constructor(readonly count: number) {
    this.plain = new Uint8Array(count);
    this.keys = new Uint32Array(count);
    this.values = new JoinedBuilder(count);
    this.headStarts = new Int32Array(count + 1);
    this.plainHeads = new Uint8Array(count);
  }

  add(i: number, folded: string, lists: readonly (readonly string[] | undefined)[]): void {
    this.keys[i] = headwordKey(folded);
    if (!this.heads.text(folded)) this.plainHeads[i] = 1;
    this.headStarts[i + 1] = this.heads.length;
    if (!this.values.add(i, lists)) {
      this.plain[i] = 1;
      this.plainPositions.push(i);
      this.plainHeadwords.push(folded);
    }
  }

  finish(): FoldedTexts {
    const { count, keys } = this;
    const allValues = this.values.finish();
    const order = Int32Array.from(stableOrder(keys, 2 ** 32));
    const sortedKeys = new Uint32Array(count);
    for (let j = 0; j < count; j++) sortedKeys[j] = keys[order[j]];
    return {
      headwords: { order, keys: sortedKeys },
      heads: { text: this.heads.toText(), starts: this.headStarts, plain: this.plainHeads },
      plainHeadwords: this.plainHeadwords,
      plain: this.plain,
      plainPositions: this.plainPositions,
      allValues,
    };
  }
}

/** An entry's value lists in the order of KEYS, into `lists`. */
export function valueLists(entry: DictionaryEntry, lists: (readonly string[] | undefined)[]): void {
  for (let k = 0; k < KEYS.length; k++) lists[k] = entry.fields[KEYS[k]];
}

function* buildTexts(index: SearchIndex): PendingWork {
  const { entries } = index;
  const count = entries.length;
  const builder = new TextsBuilder(count);
  const lists = new Array<readonly string[] | undefined>(KEYS.length);
  for (let i = 0; i < count; i++) {
    const entry = entries[i];
    valueLists(entry, lists);
    builder.add(i, foldText(entry.headword), lists);
    if (i % ENTRIES_PER_PIECE === ENTRIES_PER_PIECE - 1) yield;
  }
  yield;
  index.texts ??= builder.finish();
  // The texts answer every query from now on; the headwords folded for the queries before them can go.
  index.foldedHeadwords = undefined;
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
      spans: undefined,
      positions: undefined,
      collated: undefined,
      collationWork: undefined,
      foldedHeadwords: undefined,
    };
    indexes.set(entries, index);
  }
  return index;
}

export function foldedTexts(index: SearchIndex): FoldedTexts {
  if (index.texts === undefined) runToEnd((index.textsWork ??= buildTexts(index)));
  return index.texts as FoldedTexts;
}

/** Whether everything that the search makes ahead of time is made. */
export function isPrepared(index: SearchIndex): boolean {
  return index.texts !== undefined && index.collated !== undefined;
}

/**
 * Everything the search makes ahead of its first query, as one piece of work
 * that yields between pieces: the headword order and joined values, then
 * the collation order (unless it is made elsewhere). Parts that are
 * meanwhile finished are skipped.
 */
export function* preparation(index: SearchIndex, collation = true): PendingWork {
  const texts = (index.textsWork ??= buildTexts(index));
  while (index.texts === undefined && !texts.next().done) yield;
  if (!collation) return;
  const collating = (index.collationWork ??= buildCollation(index));
  while (index.collated === undefined && !collating.next().done) yield;
}

/** First and one past the last position of a dictionary's entries; [0, 0] when it has none. */
export function dictionarySpan(index: SearchIndex, id: string): readonly [number, number] {
  const span = spansOf(index).get(id);
  return span === undefined ? [0, 0] : [span[0], span[1]];
}

/** Whether the span of a dictionary holds its entries alone, as the joined list of the page does. */
export function spanIsWhole(index: SearchIndex, id: string): boolean {
  const span = spansOf(index).get(id);
  return span === undefined || span[2] === span[1] - span[0];
}

function spansOf(index: SearchIndex): Map<string, readonly [number, number, number]> {
  if (index.spans === undefined) {
    const spans = new Map<string, [number, number, number]>();
    index.entries.forEach((entry, i) => {
      const span = spans.get(entry.sourceId);
      if (span === undefined) spans.set(entry.sourceId, [i, i + 1, 1]);
      else {
        span[1] = i + 1;
        span[2]++;
      }
    });
    index.spans = spans;
  }
  return index.spans;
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

/** The joined one-byte values of every key. */
export function joinedValues(index: SearchIndex): JoinedText {
  return foldedTexts(index).allValues;
}

/** The stretch [from, to) of `keys` (increasing) that holds the keys from `low` up to `high`, both included. */
export function keyRange(keys: Uint32Array, low: number, high: number): [number, number] {
  const first = (bound: number, after: boolean) => {
    let a = 0;
    let b = keys.length;
    while (a < b) {
      const middle = (a + b) >> 1;
      if (after ? keys[middle] <= bound : keys[middle] < bound) a = middle + 1;
      else b = middle;
    }
    return a;
  };
  return [first(low, false), first(high, true)];
}

export { compareHeadwords };

/** Positions of all entries by headword collation, ties in data order. */
export function collatedOrder(index: SearchIndex): Int32Array {
  if (index.collated === undefined) runToEnd((index.collationWork ??= buildCollation(index)));
  return index.collated as Int32Array;
}

function* buildCollation(index: SearchIndex): PendingWork {
  const order = yield* collationWork(index.entries.map((entry) => entry.headword));
  index.collated ??= order;
}
