// Exact-count planning: every property that the data files are known to show
// a given number of times is handed out to exactly that many positions.
import type { Rng } from "./rng";
import { shuffled } from "./rng";

/**
 * A category for each of `n` positions: `counts[k]` positions get k, all the
 * others get `rest`.
 */
export function categories<K extends string>(
  rng: Rng,
  n: number,
  counts: Readonly<Partial<Record<K, number>>>,
  rest: K,
): K[] {
  const out = new Array<K>(n).fill(rest);
  const order = shuffled(rng, range(n));
  let at = 0;
  for (const key of Object.keys(counts) as K[]) {
    const c = counts[key] ?? 0;
    if (at + c > n) throw new Error(`categories exceed ${n} positions`);
    for (let i = 0; i < c; i++) out[order[at++]] = key;
  }
  return out;
}

/** Exactly `count` of the candidate positions, as a membership mask over `n`. */
export function choose(rng: Rng, n: number, candidates: readonly number[], count: number): boolean[] {
  if (count > candidates.length) throw new Error(`cannot choose ${count} of ${candidates.length}`);
  const mask = new Array<boolean>(n).fill(false);
  const order = shuffled(rng, candidates);
  for (let i = 0; i < count; i++) mask[order[i]] = true;
  return mask;
}

export function range(n: number): number[] {
  const out = new Array<number>(n);
  for (let i = 0; i < n; i++) out[i] = i;
  return out;
}

export function positionsWhere<T>(items: readonly T[], test: (item: T, index: number) => boolean): number[] {
  const out: number[] = [];
  items.forEach((item, i) => {
    if (test(item, i)) out.push(i);
  });
  return out;
}
