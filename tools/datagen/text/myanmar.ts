// Myanmar-script text built from syllables: onset consonant, an optional
// medial, vowel signs, an optional final consonant with asat, and a tone mark.
//
// Three inventories: Sgaw Ostrel writes its signature final U+1065 U+103A,
// the Pwo languages and Burmese write U+102C U+103A instead.  A value can be
// asked for "as typed": then its finals with dot below keep the asat first
// (U+103A U+1037) and Burmese may spell U+1026 as U+1025 U+102E, which are the
// two ways stored text departs from Normalization Form C.
import type { Rng } from "../rng";

export type Script = "sgaw" | "pwo" | "burmese";

export const ASAT = "\u103a";
export const DOT_BELOW = "\u1037";
export const SGAW_FINAL = "\u1065";
export const AA = "\u102c";
export const SGAW_PAIR = SGAW_FINAL + ASAT;
export const AA_PAIR = AA + ASAT;

interface Inventory {
  onsets: string;
  medials: string;
  vowels: readonly string[];
  finals: string;
  tones: readonly string[];
  vowelRate: number;
  finalRate: number;
  toneRate: number;
}

const INVENTORIES: Record<Script, Inventory> = {
  sgaw: {
    onsets: "\u1000\u1001\u1002\u1004\u1005\u1006\u1007\u100a\u1010\u1011\u1012\u1014\u1015\u1016\u1018\u1019\u101a\u101b\u101c\u101d\u101e\u101f\u1021\u1061",
    medials: "\u103b\u103c\u103d\u103e",
    vowels: ["\u102d", "\u102e", "\u102f", "\u1030", "\u1031", "\u1032", "\u1036", "\u1062", "\u102d\u102f", "\u1031\u1062"],
    finals: "\u1000\u1004\u1010\u1014\u1015\u1019\u101a",
    tones: ["\u1038", "\u1063", "\u1064", DOT_BELOW],
    vowelRate: 0.75,
    finalRate: 0.4,
    toneRate: 0.45,
  },
  pwo: {
    onsets: "\u1000\u1001\u1002\u1004\u1005\u1006\u1007\u1010\u1011\u1012\u1014\u1015\u1016\u1018\u1019\u101a\u101b\u101c\u101d\u101e\u101f\u1021\u1066",
    medials: "\u103b\u103c\u103d\u103e",
    vowels: [AA, "\u102d", "\u102e", "\u102f", "\u1030", "\u1031", "\u1032", "\u1036", "\u1067", "\u1068", "\u1031\u102c"],
    finals: "\u1000\u1004\u1010\u1014\u1015\u1019",
    tones: ["\u1069", "\u106a", "\u106b", "\u106c", "\u106d", "\u1038", DOT_BELOW],
    vowelRate: 0.8,
    finalRate: 0.3,
    toneRate: 0.5,
  },
  burmese: {
    onsets: "\u1000\u1001\u1002\u1003\u1004\u1005\u1006\u1007\u1008\u100a\u100b\u100c\u100d\u100f\u1010\u1011\u1012\u1013\u1014\u1015\u1016\u1017\u1018\u1019\u101a\u101b\u101c\u101d\u101e\u101f\u1020\u1021",
    medials: "\u103b\u103c\u103d\u103e",
    vowels: [AA, AA, "\u102d", "\u102e", "\u102f", "\u1030", "\u1031", "\u1032", "\u1036", "\u102d\u102f", "\u1031\u102c"],
    finals: "\u1000\u1004\u1005\u100a\u1010\u1014\u1015\u1019",
    tones: ["\u1038", "\u1038", DOT_BELOW],
    vowelRate: 0.7,
    finalRate: 0.35,
    toneRate: 0.45,
  },
};

/** Burmese independent vowels that begin a syllable without a consonant. */
const INDEPENDENT = ["\u1025", "\u1027", "\u1029", "\u1026"];

export interface MyanmarOptions {
  /** Probability that a syllable closes with its script's signature pair. */
  pairRate?: number;
  /** Probability that a syllable closes with the other script's pair. */
  otherPairRate?: number;
  /** Keep the text as typed, out of Normalization Form C (at least one place). */
  asTyped?: boolean;
}

function char(rng: Rng, set: string): string {
  return set[rng.int(set.length)];
}

function syllable(rng: Rng, inv: Inventory, script: Script, opts: MyanmarOptions, forceTyped: boolean): string {
  const asTyped = opts.asTyped === true;
  if (script === "burmese" && (rng.chance(0.015) || (forceTyped && rng.chance(0.3)))) {
    const v = rng.pick(INDEPENDENT);
    if (v === "\u1026" || forceTyped) return asTyped ? "\u1025\u102e" : "\u1026";
    return v;
  }
  let s = char(rng, inv.onsets);
  if (rng.chance(0.15)) s += char(rng, inv.medials);
  const signature = script === "sgaw" ? SGAW_PAIR : AA_PAIR;
  const other = script === "sgaw" ? AA_PAIR : SGAW_PAIR;
  const pairRate = opts.pairRate ?? 0;
  const otherRate = opts.otherPairRate ?? 0;
  let vowel = rng.chance(inv.vowelRate) ? rng.pick(inv.vowels) : "";
  let tone = rng.chance(inv.toneRate) ? rng.pick(inv.tones) : "";
  if (forceTyped) tone = DOT_BELOW;
  const r = rng.next() / 4294967296;
  if (!forceTyped && r < pairRate + otherRate) {
    const pair = r < pairRate ? signature : other;
    // A dot below would sort in front of the asat and split the pair.
    if (tone === DOT_BELOW) tone = "\u1038";
    if (pair === AA_PAIR && vowel.endsWith(AA)) vowel = vowel.slice(0, -1);
    if (pair === AA_PAIR && vowel === "") vowel = rng.chance(0.3) ? "\u1031" : "";
    return s + vowel + pair + tone;
  }
  if (forceTyped || rng.chance(inv.finalRate)) {
    s += vowel.endsWith(AA) ? vowel.slice(0, -1) : vowel;
    const fin = char(rng, inv.finals);
    if (tone === DOT_BELOW) return s + fin + (asTyped ? ASAT + DOT_BELOW : DOT_BELOW + ASAT);
    return s + fin + ASAT + tone;
  }
  return s + vowel + tone;
}

function pieces(rng: Rng, script: Script, minLength: number, opts: MyanmarOptions, sentence: boolean): string[] {
  const inv = INVENTORIES[script];
  const out: string[] = [];
  let length = 0;
  let typedIndex = -1;
  while (length < minLength) {
    if (out.length > 0) {
      const sep = sentence && rng.chance(0.12) ? rng.pick(["\u104a ", "\u104b "]) : " ";
      out.push(sep);
      length += sep.length;
    }
    const syllables = rng.range(1, 3);
    for (let i = 0; i < syllables; i++) {
      const typed = opts.asTyped === true && typedIndex < 0 && rng.chance(0.5);
      const s = syllable(rng, inv, script, opts, typed);
      if (typed) typedIndex = out.length;
      out.push(s);
      length += s.length;
    }
  }
  if (opts.asTyped === true && typedIndex < 0) {
    const s = syllable(rng, inv, script, opts, true);
    out.push(s);
  }
  if (sentence) out.push("\u104b");
  return out;
}

/** Text of at least `minLength` characters: words of one to three syllables separated by blanks. */
export function myanmarText(rng: Rng, script: Script, minLength: number, opts: MyanmarOptions = {}): string {
  return pieces(rng, script, minLength, opts, false).join("");
}

/** Like `myanmarText`, with clause marks and a closing full stop. */
export function myanmarSentence(rng: Rng, script: Script, minLength: number, opts: MyanmarOptions = {}): string {
  return pieces(rng, script, minLength, opts, true).join("");
}

/**
 * Exactly `length` characters, cut at a syllable boundary and filled up with
 * Myanmar digits and a full stop, so that the text neither ends in white space
 * nor breaks a syllable apart.
 */
export function myanmarOfLength(rng: Rng, script: Script, length: number, opts: MyanmarOptions = {}): string {
  const all = pieces(rng, script, length, { ...opts, asTyped: false }, true);
  let out = "";
  for (const p of all) {
    if (out.length + p.length > length - 1) break;
    out += p;
  }
  while (out.length < length - 1) out += String.fromCharCode(0x1040 + rng.int(10));
  return out + "\u104b";
}

export function countOccurrences(text: string, needle: string): number {
  let n = 0;
  for (let i = text.indexOf(needle); i >= 0; i = text.indexOf(needle, i + needle.length)) n++;
  return n;
}
