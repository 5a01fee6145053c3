// English-looking text from a syllable model and a small list of function
// words: headwords, phrases, glosses and example sentences.
import type { Rng } from "../rng";
import { weighted } from "../rng";

const ONSETS = [
  "", "", "b", "bl", "br", "c", "ch", "cl", "cr", "d", "dr", "f", "fl", "fr", "g", "gl", "gr", "h", "j", "k",
  "l", "m", "n", "p", "pl", "pr", "qu", "r", "s", "sc", "sh", "sk", "sl", "sm", "sn", "sp", "st", "str", "sw",
  "t", "th", "tr", "tw", "v", "w", "wh", "y", "z",
];
const VOWELS = ["a", "a", "e", "e", "i", "i", "o", "o", "u", "ai", "ea", "ee", "oa", "oo", "ou", "ie", "y"];
const CODAS = [
  "", "", "", "b", "ck", "d", "ft", "g", "l", "ld", "lk", "ll", "lt", "m", "mp", "n", "nd", "ng", "nk", "nt",
  "p", "r", "rd", "rk", "rm", "rn", "rt", "s", "sh", "sk", "ss", "st", "t", "th", "x",
];
const SUFFIXES: readonly (readonly [string, number])[] = [
  ["", 30], ["ing", 3], ["ed", 3], ["er", 3], ["ly", 2], ["ness", 2], ["tion", 2], ["ment", 1], ["able", 1],
  ["ful", 1], ["less", 1], ["ish", 1], ["y", 2], ["s", 3],
];
const FUNCTION_WORDS = [
  "a", "an", "the", "of", "to", "in", "on", "for", "with", "by", "from", "or", "and", "as", "at", "that",
  "which", "is", "be", "one", "any", "some", "very", "not", "used", "made", "kind", "sort", "part", "person",
  "thing", "place", "act", "state", "small", "large", "old", "young", "other", "make", "become", "having",
];
const LEADS = [
  "a kind of", "a sort of", "the act of", "one who", "to make", "to become", "the state of being", "a small",
  "a large", "any", "a person who", "the part of", "that which", "to cause to", "used for", "a place where",
];
export const WORD_CLASSES: readonly (readonly [string, number])[] = [
  ["noun", 30], ["verb", 18], ["adj.", 12], ["adv.", 5], ["n.", 10], ["v.", 8], ["prep.", 1], ["conj.", 1],
  ["pron.", 1], ["interj.", 1], ["v.t.", 3], ["v.i.", 3], ["adjective", 3], ["n. pl.", 1], ["phr.", 1],
];
export const SHORT_WORD_CLASSES: readonly (readonly [string, number])[] = [
  ["n", 30], ["v", 18], ["adj", 12], ["adv", 5], ["prep", 1], ["conj", 1], ["pron", 1], ["n.", 6], ["v.", 4],
];

function syllable(rng: Rng): string {
  return rng.pick(ONSETS) + rng.pick(VOWELS) + rng.pick(CODAS);
}

/** One lower-case word of one to three syllables. */
export function englishWord(rng: Rng): string {
  const n = weighted(rng, [[1, 4], [2, 5], [3, 2]] as const);
  let w = "";
  for (let i = 0; i < n; i++) w += syllable(rng);
  if (w.length < 2) w += rng.pick(CODAS.slice(3));
  return w + weighted(rng, SUFFIXES);
}

export function capitalise(text: string): string {
  return text.length === 0 ? text : text[0].toUpperCase() + text.slice(1);
}

/** A headword: mostly a single word, sometimes a short phrase; a few proper names. */
export function englishHeadword(rng: Rng): string {
  const r = rng.next() / 4294967296;
  let w: string;
  if (r < 0.8) w = englishWord(rng);
  else if (r < 0.93) w = `${englishWord(rng)} ${rng.pick(["up", "off", "out", "away", "down", "over", "in"])}`;
  else w = `${englishWord(rng)} ${rng.pick(FUNCTION_WORDS)} ${englishWord(rng)}`;
  return rng.chance(0.035) ? capitalise(w) : w;
}

/** Words joined by blanks until the text reaches at least `minLength` characters. */
export function englishWords(rng: Rng, minLength: number): string {
  let out = "";
  while (out.length < minLength) {
    const w = rng.chance(0.45) ? rng.pick(FUNCTION_WORDS) : englishWord(rng);
    out += out.length === 0 ? w : " " + w;
  }
  return out;
}

/** A short gloss such as "a kind of brantle; the flomp of it". */
export function englishGloss(rng: Rng, minLength: number): string {
  let out = `${rng.pick(LEADS)} ${englishWord(rng)}`;
  while (out.length < minLength) {
    const sep = rng.pick(["; ", ", ", " ", " ", " or "]);
    out += sep + (rng.chance(0.3) ? rng.pick(LEADS) + " " : "") + englishWords(rng, rng.range(4, 24));
  }
  if (rng.chance(0.04)) out += ` (see "${englishWord(rng)}")`;
  return out;
}

/** A sentence: capital at the start, full stop at the end. */
export function englishSentence(rng: Rng, minLength: number): string {
  return capitalise(englishWords(rng, minLength)) + rng.pick([".", ".", ".", "?", "!"]);
}

/** Exactly `length` characters of lower-case words, ending in a letter. */
export function englishOfLength(rng: Rng, length: number): string {
  let out = englishWords(rng, length);
  out = out.slice(0, length);
  out = out.slice(0, length - 1) + "s";
  return out.replace(/ (?=s$)/, "e");
}
