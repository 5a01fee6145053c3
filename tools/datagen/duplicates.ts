// Chooses which records repeat an earlier one.  A repeat copies its source
// exactly, so it is only ever chosen between positions whose planned
// properties are identical: then every planned count holds whichever of them
// turn out to be repeats.
import type { Rng } from "./rng";
import { shuffled } from "./rng";
import { range } from "./plan";

export interface DuplicatePlan {
  /** For each position, the position it repeats, or -1 for a record of its own. */
  sourceOf: Int32Array;
  /** For each position of its own, how many times its text stands in the file. */
  weight: Int32Array;
}

/** Groups smaller than this hold rare properties; their records are never repeated at random. */
const MIN_GROUP = 50;

export function planDuplicates(
  rng: Rng,
  profiles: readonly string[],
  count: number,
  identicalByNature: (profileIndex: number) => boolean,
): DuplicatePlan {
  const n = profiles.length;
  const sourceOf = new Int32Array(n).fill(-1);
  const isSource = new Uint8Array(n);
  const groups = new Map<string, number[]>();
  profiles.forEach((p, i) => {
    const g = groups.get(p);
    if (g) g.push(i);
    else groups.set(p, [i]);
  });
  let made = 0;
  // Records without any text of their own are the same record wherever they stand.
  for (const g of groups.values()) {
    if (!identicalByNature(g[0])) continue;
    for (let k = 1; k < g.length; k++) {
      sourceOf[g[k]] = g[0];
      made++;
    }
    if (g.length > 1) isSource[g[0]] = 1;
  }
  if (made > count) throw new Error(`${made} records are identical by nature, more than ${count}`);
  for (const p of shuffled(rng, range(n))) {
    if (made === count) break;
    if (sourceOf[p] >= 0 || isSource[p]) continue;
    const g = groups.get(profiles[p]);
    if (!g || g.length < MIN_GROUP || identicalByNature(p)) continue;
    const before = lowerBound(g, p);
    if (before === 0) continue;
    const q = g[rng.int(before)];
    const s = sourceOf[q] >= 0 ? sourceOf[q] : q;
    sourceOf[p] = s;
    isSource[s] = 1;
    made++;
  }
  if (made < count) throw new Error(`only ${made} of ${count} repeats could be placed`);
  const weight = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    if (sourceOf[i] < 0) weight[i] += 1;
    else weight[sourceOf[i]] += 1;
  }
  return { sourceOf, weight };
}

function lowerBound(sorted: readonly number[], value: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
