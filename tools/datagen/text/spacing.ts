// White space and line breaks as they stand in typed data: blanks, CR LF and
// LF around a value, and breaks between the senses of a long value.
import type { Rng } from "../rng";
import { weighted } from "../rng";

const TRAILING: readonly (readonly [string, number])[] = [
  [" ", 10], ["  ", 3], ["\r\n", 3], ["\n", 2], [" \r\n", 1], ["\r\n\r\n", 1], ["   ", 1],
];
const LEADING: readonly (readonly [string, number])[] = [[" ", 6], ["  ", 1], ["\r\n", 1], ["\n", 1]];

export function trailingSpace(rng: Rng): string {
  return weighted(rng, TRAILING);
}

export function leadingSpace(rng: Rng): string {
  return weighted(rng, LEADING);
}

/** Adds white space after the text and, sometimes, before it too. */
export function padEnd(rng: Rng, text: string, leadChance = 0.1): string {
  return (rng.chance(leadChance) ? leadingSpace(rng) : "") + text + trailingSpace(rng);
}

export type LineBreak = "\r\n" | "\n";

/** Joins senses with a break; numbered senses now and then, as in print. */
export function joinSenses(rng: Rng, senses: readonly string[], br: LineBreak): string {
  if (senses.length < 2) return senses.join("");
  const numbered = rng.chance(0.4);
  return senses.map((s, i) => (numbered ? `${i + 1}. ${s}` : s)).join(rng.chance(0.15) ? br + br : br);
}
