// medical.json, geo.json and political.json: English terms with Sgaw Ostrel
// and Burmese, one format for the three.
import type { Rng } from "../rng";
import { createRng } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord } from "../record";
import { choose, positionsWhere, range } from "../plan";
import { englishHeadword, englishWord } from "../text/english";
import { myanmarText } from "../text/myanmar";
import { titlePool } from "../text/titles";
import type { TitlePool } from "../text/titles";

export interface TermListShape {
  file: string;
  subject: string;
  records: number;
  repeats: number;
  burmese: number;
  pronunciations: number;
  /** How many values of each member hold a line break inside. */
  breaks: { word: number; meaning: number; mm_word: number };
  /** Characters of Sgaw Ostrel in an ordinary term, low and high. */
  meaningLength: readonly [number, number];
}

export const TERM_LISTS: readonly TermListShape[] = [
  { file: "medical.json", subject: "Medical", records: 1_100, repeats: 5, burmese: 720, pronunciations: 2, breaks: { word: 10, meaning: 60, mm_word: 16 }, meaningLength: [5, 40] },
  { file: "geo.json", subject: "Geographical", records: 417, repeats: 1, burmese: 417, pronunciations: 0, breaks: { word: 0, meaning: 0, mm_word: 0 }, meaningLength: [5, 50] },
  { file: "political.json", subject: "Political", records: 426, repeats: 1, burmese: 426, pronunciations: 0, breaks: { word: 1, meaning: 3, mm_word: 0 }, meaningLength: [5, 50] },
];

interface Flags {
  burmese: boolean;
  pron: boolean;
  wordBreak: boolean;
  meaningBreak: boolean;
  burmeseBreak: boolean;
}

function planFlags(rng: Rng, shape: TermListShape): Flags[] {
  const n = shape.records;
  const all = range(n);
  const burmese = choose(rng, n, all, shape.burmese);
  const pron = choose(rng, n, all, shape.pronunciations);
  const wordBreak = choose(rng, n, all, shape.breaks.word);
  const meaningBreak = choose(rng, n, all, shape.breaks.meaning);
  const burmeseBreak = choose(rng, n, positionsWhere(burmese, (b) => b), shape.breaks.mm_word);
  return all.map((i) => ({
    burmese: burmese[i],
    pron: pron[i],
    wordBreak: wordBreak[i],
    meaningBreak: meaningBreak[i],
    burmeseBreak: burmeseBreak[i],
  }));
}

function withBreak(first: string, second: string, br: boolean): string {
  return br ? `${first}\n${second}` : first;
}

function makeRecord(rng: Rng, f: Flags, shape: TermListShape, titles: TitlePool): GenRecord {
  const [lo, hi] = shape.meaningLength;
  const term = englishHeadword(rng);
  const sgaw = { pairRate: rng.chance(0.4) ? 0.2 : 0 };
  return [
    ["word", withBreak(term, `(${englishWord(rng)})`, f.wordBreak) + (rng.chance(0.05) ? " " : "")],
    ["verb", ""],
    ["meaning", withBreak(myanmarText(rng, "sgaw", rng.range(lo, hi), sgaw), myanmarText(rng, "sgaw", rng.range(lo, hi), sgaw), f.meaningBreak)],
    ["mm_word", f.burmese ? withBreak(myanmarText(rng, "burmese", rng.range(3, 20)), myanmarText(rng, "burmese", rng.range(4, 20)), f.burmeseBreak) : ""],
    ["const", f.pron ? myanmarText(rng, "sgaw", rng.range(3, 10)) : ""],
    ["source", titles.draw(rng)],
  ];
}

export function plan(shape: TermListShape): FilePlan<Flags> {
  const titles = titlePool(createRng(`${shape.file}/titles`), shape.subject, 4);
  return {
    file: shape.file,
    flags: planFlags(createRng(`${shape.file}/plan`), shape),
    duplicates: shape.repeats,
    makeRecord: (rng, f) => makeRecord(rng, f, shape, titles),
  };
}
