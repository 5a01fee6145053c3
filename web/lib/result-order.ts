import { compareHeadwords } from "./collation";
import type { DictionaryEntry } from "./sources";

/*
 * The first results of one rank, out of the positions of its entries: by
 * their places in the collation order of all entries (ties there already in
 * data order), or, before that order is made, by comparing headwords. Only
 * as many as are read are put in order.
 */

/** The place of every position in a collation order: `places[order[j]] === j`. */
export function placesOf(order: Int32Array): Int32Array {
  const places = new Int32Array(order.length);
  for (let j = 0; j < order.length; j++) places[order[j]] = j;
  return places;
}

/** Places per bucket when only the first few of many positions are wanted. */
const BUCKET_BITS = 10;

/**
 * The `need` positions of `list` that come first in `order` (whose inverse
 * is `places`), in that order. When few of many are wanted, the places are
 * counted by buckets first, and only those up to the bucket that completes
 * `need` are sorted.
 */
export function firstByPlace(list: Int32Array, need: number, places: Int32Array, order: Int32Array): Int32Array {
  const count = list.length;
  let chosen: Int32Array;
  if (need * 4 >= count) {
    chosen = new Int32Array(count);
    for (let k = 0; k < count; k++) chosen[k] = places[list[k]];
  } else {
    const buckets = new Int32Array((order.length >> BUCKET_BITS) + 1);
    for (let k = 0; k < count; k++) buckets[places[list[k]] >> BUCKET_BITS]++;
    let bucket = 0;
    let before = 0;
    while (before + buckets[bucket] < need) before += buckets[bucket++];
    const limit = (bucket + 1) << BUCKET_BITS;
    chosen = new Int32Array(before + buckets[bucket]);
    let c = 0;
    for (let k = 0; k < count; k++) {
      const place = places[list[k]];
      if (place < limit) chosen[c++] = place;
    }
  }
  chosen.sort();
  const first = new Int32Array(need);
  for (let k = 0; k < need; k++) first[k] = order[chosen[k]];
  return first;
}

/**
 * The `need` positions of `list` whose entries come first by headword, ties
 * in data order, without a collation order: a short sorted list is kept, and
 * an entry that does not come before the last of a full list costs one
 * comparison.
 */
export function firstByHeadword(entries: readonly DictionaryEntry[], list: Int32Array, need: number): Int32Array {
  // In data order, so that an entry goes after every equal headword before it.
  const positions = Int32Array.from(list).sort();
  const kept: number[] = [];
  for (let k = 0; k < positions.length && need > 0; k++) {
    const i = positions[k];
    const headword = entries[i].headword;
    if (kept.length === need && compareHeadwords(headword, entries[kept[need - 1]].headword) >= 0) continue;
    let low = 0;
    let high = kept.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (compareHeadwords(headword, entries[kept[middle]].headword) < 0) high = middle;
      else low = middle + 1;
    }
    kept.splice(low, 0, i);
    if (kept.length > need) kept.pop();
  }
  return Int32Array.from(kept);
}

/**
 * The first `needs[r]` positions of each rank r (rank r's from `bounds[r]`
 * up to `bounds[r + 1]` of `positions`), read off `order` in one walk, one
 * rank after another in the result: cheaper than sorting when most of many
 * are wanted.
 */
export function firstInWalk(order: Int32Array, positions: Int32Array, bounds: Int32Array, needs: Int32Array): Int32Array {
  const ranks = needs.length;
  const rankOf = new Uint8Array(order.length).fill(ranks);
  for (let r = 0; r < ranks; r++) for (let k = bounds[r]; k < bounds[r + 1]; k++) rankOf[positions[k]] = r;
  const next = new Int32Array(ranks);
  const missing = needs.slice();
  let left = 0;
  for (let r = 0; r < ranks; r++) {
    next[r] = left;
    left += needs[r];
  }
  const first = new Int32Array(left);
  for (let j = 0; j < order.length && left > 0; j++) {
    const i = order[j];
    const rank = rankOf[i];
    if (rank < ranks && missing[rank] > 0) {
      first[next[rank]++] = i;
      missing[rank]--;
      left--;
    }
  }
  return first;
}
