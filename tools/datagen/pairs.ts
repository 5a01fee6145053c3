// Brings the number of times a two-code-point pair stands in a file to an
// exact figure.  The text generators come close; the rest is made up by
// editing single finals in records that stand in the file once: a final
// consonant before the asat becomes the pair's first code point, or the other
// way round.  Each edit keeps the value's length and its normalisation form.
import type { Rng } from "./rng";
import { shuffled } from "./rng";
import type { GenRecord } from "./record";
import { ASAT, AA, countOccurrences } from "./text/myanmar";

export interface PairTarget {
  /** Two code points; the second is always the asat. */
  pair: string;
  total: number;
  /** Members whose values may be edited. */
  members: readonly string[];
}

/** The final that a removed pair leaves behind. */
const PLAIN_FINAL = "\u1010";

function isConsonant(c: number): boolean {
  return c >= 0x1000 && c <= 0x1021;
}

export function weightedCount(records: readonly (GenRecord | undefined)[], weight: Int32Array, pair: string): number {
  let total = 0;
  records.forEach((rec, i) => {
    if (!rec) return;
    for (const [, v] of rec) if (typeof v === "string") total += weight[i] * countOccurrences(v, pair);
  });
  return total;
}

interface Site {
  record: number;
  member: number;
  at: number;
}

function sites(records: readonly (GenRecord | undefined)[], weight: Int32Array, target: PairTarget, grow: boolean): Site[][] {
  const perValue: Site[][] = [];
  records.forEach((rec, r) => {
    if (!rec || weight[r] !== 1) return;
    rec.forEach(([name, v], m) => {
      if (typeof v !== "string" || !target.members.includes(name)) return;
      const found: Site[] = [];
      if (grow) {
        for (let i = 1; i + 1 < v.length; i++) {
          if (v[i + 1] !== ASAT || !isConsonant(v.charCodeAt(i))) continue;
          if (target.pair[0] === AA && v[i - 1] === AA) continue;
          found.push({ record: r, member: m, at: i });
        }
      } else {
        for (let i = v.indexOf(target.pair); i >= 0; i = v.indexOf(target.pair, i + 2)) found.push({ record: r, member: m, at: i });
      }
      if (found.length > 0) perValue.push(found);
    });
  });
  return perValue;
}

/**
 * Edits records in place until the weighted count of the pair equals the
 * target; adds the positions of the edited records to `edited`.
 */
export function fixPairCount(
  rng: Rng,
  records: (GenRecord | undefined)[],
  weight: Int32Array,
  target: PairTarget,
  edited: Set<number>,
): void {
  let diff = target.total - weightedCount(records, weight, target.pair);
  if (diff === 0) return;
  const grow = diff > 0;
  const replacement = grow ? target.pair[0] : PLAIN_FINAL;
  // Spread the edits: one per value first, further ones only if values run out.
  const perValue = shuffled(rng, sites(records, weight, target, grow)).map((s) => shuffled(rng, s));
  for (let round = 0; diff !== 0; round++) {
    let progress = false;
    for (const list of perValue) {
      if (diff === 0) break;
      const site = list[round];
      if (!site) continue;
      const rec = records[site.record];
      if (!rec) continue;
      const [name, v] = rec[site.member];
      if (typeof v !== "string") continue;
      rec[site.member] = [name, v.slice(0, site.at) + replacement + v.slice(site.at + 1)];
      diff += grow ? -1 : 1;
      edited.add(site.record);
      progress = true;
    }
    if (!progress) throw new Error(`cannot bring ${JSON.stringify(target.pair)} to ${target.total}`);
  }
}
