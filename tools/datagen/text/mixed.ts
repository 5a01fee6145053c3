// Small pieces shared by several files: Latin words inside Myanmar text,
// capitals of other alphabets, zero-width characters, decomposed accents.
import type { Rng } from "../rng";
import { englishWord } from "./english";

const FOREIGN_CAPITALS = ["Éclair", "Ångström", "ÆSOP", "Ñandú", "Österreich", "ΑΛΦΑ", "Ωμέγα", "ΔΕΛΤΑ", "Σίγμα", "ÇA", "ÜBER"];

/** A Latin-1 or Greek capitalised word, in parentheses. */
export function foreignCapitals(rng: Rng): string {
  return `(${rng.pick(FOREIGN_CAPITALS)})`;
}

/** A Latin gloss in parentheses, the way a translation names its English word. */
export function latinAside(rng: Rng, capital: boolean): string {
  const w = englishWord(rng);
  return `(${capital ? w.toUpperCase() : w})`;
}

/** Puts a zero-width character right after the first inner blank, or at the end. */
export function innerZeroWidth(rng: Rng, text: string): string {
  const zw = rng.chance(0.5) ? "\u200b" : "\u200c";
  const at = text.indexOf(" ");
  return at > 0 ? text.slice(0, at + 1) + zw + text.slice(at + 1) : text + zw;
}

/**
 * Writes one accent as a letter followed by a combining acute, as some
 * keyboards store it; the text then differs from its composed form.
 */
export function decomposedAccent(text: string): string {
  const at = text.search(/[aeiou]/);
  if (at < 0) return text + "e\u0301";
  return text.slice(0, at + 1) + "\u0301" + text.slice(at + 1);
}
