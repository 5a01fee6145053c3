/*
 * The order of headwords by the page's collation, made once for a whole entry
 * list so that no keystroke sorts. Plain functions over texts, so that the
 * same work runs on the page's thread in pieces or whole in a worker.
 */

/**
 * The page's collation of headwords. localeCompare with no arguments is the
 * default locale's collator with default options, and the web view answers
 * it faster than a collator object for the many one-byte headwords.
 */
export function compareHeadwords(a: string, b: string): number {
  return a.localeCompare(b);
}

export type Compare = (a: string, b: string) => number;

const RADIX_BITS = 11;
const RADIX = 1 << RADIX_BITS;

/** The indices of `keys` in increasing key order, equal keys in index order (a least-significant-digit radix sort). */
export function stableOrder(keys: ArrayLike<number>, bound: number): Uint32Array {
  const count = keys.length;
  let order = new Uint32Array(count);
  for (let j = 0; j < count; j++) order[j] = j;
  let spare = new Uint32Array(count);
  const buckets = new Int32Array(RADIX + 1);
  for (let shift = 0; bound > 2 ** shift; shift += RADIX_BITS) {
    buckets.fill(0);
    for (let j = 0; j < count; j++) buckets[((keys[order[j]] >>> shift) & (RADIX - 1)) + 1]++;
    for (let b = 1; b <= RADIX; b++) buckets[b] += buckets[b - 1];
    for (let j = 0; j < count; j++) spare[buckets[(keys[order[j]] >>> shift) & (RADIX - 1)]++] = order[j];
    [order, spare] = [spare, order];
  }
  return order;
}

/** Words sorted in runs of this many, then merged: each run or stretch of merging is one piece. */
const SORTED_RUN = 256;

/**
 * `words` sorted by `compare`, by a merge sort that yields between pieces.
 * Stable, and a run that already follows the one before it is taken whole.
 */
function* sortWords(words: string[], compare: Compare): Generator<void, string[], void> {
  const count = words.length;
  for (let start = 0; start < count; start += SORTED_RUN) {
    const run = words.slice(start, start + SORTED_RUN).sort(compare);
    for (let k = 0; k < run.length; k++) words[start + k] = run[k];
    yield;
  }
  let from = words;
  let to = new Array<string>(count);
  for (let width = SORTED_RUN; width < count; width *= 2) {
    for (let low = 0; low < count; low += 2 * width) {
      const middle = Math.min(low + width, count);
      const high = Math.min(low + 2 * width, count);
      yield* merge(from, low, middle, from, middle, high, to, low, compare);
    }
    [from, to] = [to, from];
  }
  return from;
}

/** Merges a[aFrom, aTo) and b[bFrom, bTo) into `to` from `out` on, a's first among equals. */
function* merge(
  a: readonly string[], aFrom: number, aTo: number,
  b: readonly string[], bFrom: number, bTo: number,
  to: string[], out: number, compare: Compare,
): Generator<void, void, void> {
  let i = aFrom;
  let j = bFrom;
  if (i < aTo && j < bTo && compare(a[aTo - 1], b[j]) <= 0) {
    // Already in order: the common case once the words are nearly sorted.
    while (i < aTo) to[out++] = a[i++];
  }
  let step = 0;
  while (i < aTo && j < bTo) {
    to[out++] = compare(a[i], b[j]) <= 0 ? a[i++] : b[j++];
    if (++step % PIECE === 0) yield;
  }
  while (i < aTo) to[out++] = a[i++];
  while (j < bTo) to[out++] = b[j++];
}

/** How many words or comparisons go between two yields: a fraction of a millisecond each. */
const PIECE = 512;

/**
 * The positions of `headwords` ordered by `compare`, equal headwords (also
 * those the collator holds equal without being the same text) in position
 * order. Yields between pieces; the order is its return value.
 */
export function* collationWork(headwords: readonly string[], compare: Compare = compareHeadwords): Generator<void, Int32Array, void> {
  const count = headwords.length;
  const placeOf = new Map<string, number>();
  const words: string[] = [];
  for (let i = 0; i < count; i++) {
    const headword = headwords[i];
    if (!placeOf.has(headword)) {
      placeOf.set(headword, 0);
      words.push(headword);
    }
    if (i % PIECE === PIECE - 1) yield;
  }
  const distinct = yield* sortWords(words, compare);
  let place = 0;
  for (let d = 0; d < distinct.length; d++) {
    // Headwords that the collator holds equal share a place, so their order
    // is left to position order, as a stable sort would leave it.
    if (d > 0 && compare(distinct[d - 1], distinct[d]) !== 0) place++;
    placeOf.set(distinct[d], place);
    if (d % PIECE === PIECE - 1) yield;
  }
  const places = new Uint32Array(count);
  for (let i = 0; i < count; i++) places[i] = placeOf.get(headwords[i]) ?? 0;
  yield;
  return Int32Array.from(stableOrder(places, place + 1));
}
