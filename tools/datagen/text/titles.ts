// Titles of printed sources, made from a few parts so that each file has a
// pool of distinct titles with a handful of them used most of the time.
import type { Rng } from "../rng";
import { weighted } from "../rng";

const KINDS = ["Dictionary", "Vocabulary", "Word Book", "Glossary", "Handbook", "Word List", "Reader", "Primer"];
const PLACES = ["Rangoon", "Moulmein", "Bassein", "Toungoo", "Tavoy", "Henzada", "Mandalay", "Papun"];

export interface TitlePool {
  titles: readonly string[];
  /** A title, the first few far more often than the rest. */
  draw(rng: Rng): string;
}

export function titlePool(rng: Rng, subject: string, size: number): TitlePool {
  const titles: string[] = [];
  const seen = new Set<string>();
  while (titles.length < size) {
    const year = 1840 + rng.int(170);
    const t = rng.chance(0.5)
      ? `${subject} ${rng.pick(KINDS)} (${rng.pick(PLACES)}, ${year})`
      : `${subject} ${rng.pick(KINDS)}, ${rng.pick(["vol.", "part", "book"])} ${rng.range(1, 6)}`;
    if (!seen.has(t)) {
      seen.add(t);
      titles.push(t);
    }
  }
  const weights = titles.map((t, i) => [t, i < 4 ? 40 / (i + 1) : 0.5] as const);
  return { titles, draw: (r) => weighted(r, weights) };
}
