// englishtopwo.json: English words with Burmese and West Pwo Ostrel.
import type { Rng } from "../rng";
import { createRng, weighted } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord } from "../record";
import { categories, choose, positionsWhere } from "../plan";
import { englishHeadword, englishWord, SHORT_WORD_CLASSES } from "../text/english";
import { AA_PAIR, SGAW_PAIR, myanmarOfLength, myanmarText } from "../text/myanmar";
import { titlePool } from "../text/titles";
import type { TitlePool } from "../text/titles";

export const FILE = "englishtopwo.json";
const RECORDS = 27_159;
const REPEATS = 8;
const LONGEST_MYANMAR = 635;

interface Flags {
  /** Which of the English word and the Burmese word the record holds. */
  cat: "both" | "word" | "myanmar" | "meaningOnly";
  meaning: boolean;
  verb: "text" | "zw" | "blank";
  wordZw: boolean;
  myanmarZw: "none" | "zwnj" | "zwsp";
  myanmarTyped: boolean;
  myanmarMax: boolean;
  meaningCapitals: boolean;
}

function planFlags(rng: Rng): Flags[] {
  const n = RECORDS;
  const cat = categories<Flags["cat"]>(rng, n, { both: 12_899, word: 4_198, myanmar: 10_059 }, "meaningOnly");
  const withWord = positionsWhere(cat, (c) => c === "both" || c === "word");
  const withMyanmar = positionsWhere(cat, (c) => c === "both" || c === "myanmar");
  const blankBoth = choose(rng, n, positionsWhere(cat, (c) => c === "both"), 3);
  const blankMyanmarOnly = choose(rng, n, positionsWhere(cat, (c) => c === "myanmar"), 2);
  const verbOf = categories<Flags["verb"]>(rng, withWord.length, { blank: 39, zw: 1 }, "text");
  const verb = new Array<Flags["verb"]>(n).fill("blank");
  withWord.forEach((p, k) => (verb[p] = verbOf[k]));
  const wordZw = choose(rng, n, withWord, 2);
  const myanmarMax = choose(rng, n, positionsWhere(cat, (c) => c === "myanmar"), 1);
  const ordinary = withMyanmar.filter((p) => !myanmarMax[p]);
  const zwOf = categories<Flags["myanmarZw"]>(rng, ordinary.length, { zwnj: 8, zwsp: 1 }, "none");
  const myanmarZw = new Array<Flags["myanmarZw"]>(n).fill("none");
  ordinary.forEach((p, k) => (myanmarZw[p] = zwOf[k]));
  const myanmarTyped = choose(rng, n, ordinary, 1_111);
  const meaning = cat.map((_, i) => !blankBoth[i] && !blankMyanmarOnly[i]);
  const meaningCapitals = choose(rng, n, positionsWhere(meaning, (m) => m), 300);
  return cat.map((c, i) => ({
    cat: c,
    meaning: meaning[i],
    verb: verb[i],
    wordZw: wordZw[i],
    myanmarZw: myanmarZw[i],
    myanmarTyped: myanmarTyped[i],
    myanmarMax: myanmarMax[i],
    meaningCapitals: meaningCapitals[i],
  }));
}

function myanmar(rng: Rng, f: Flags): string {
  if (f.myanmarMax) return myanmarOfLength(rng, "burmese", LONGEST_MYANMAR, { pairRate: 0.02 });
  const long = rng.chance(0.01) ? rng.range(40, 300) : rng.range(2, 15);
  const text = myanmarText(rng, "burmese", long, { pairRate: 0.008, asTyped: f.myanmarTyped });
  return f.myanmarZw === "zwnj" ? "\u200c" + text : f.myanmarZw === "zwsp" ? "\u200b" + text : text;
}

function meaning(rng: Rng, f: Flags): string {
  let text = myanmarText(rng, "pwo", rng.range(2, 16), { pairRate: 0.007 });
  if (f.meaningCapitals) text += ` (${englishWord(rng).toUpperCase()})`;
  else if (rng.chance(0.02)) text += ` (${englishWord(rng)})`;
  return rng.chance(0.02) ? text + " " : text;
}

function makeRecord(rng: Rng, f: Flags, titles: TitlePool): GenRecord {
  const hasWord = f.cat === "both" || f.cat === "word";
  const hasMyanmar = f.cat === "both" || f.cat === "myanmar";
  let word = "";
  if (hasWord) word = (f.wordZw ? "\u200c" : "") + englishHeadword(rng) + (rng.chance(0.03) ? " " : "");
  const verb = f.verb === "blank" ? "" : (f.verb === "zw" ? "\u200c" : "") + weighted(rng, SHORT_WORD_CLASSES);
  return [
    ["word", word],
    ["verb", verb],
    ["myanmar", hasMyanmar ? myanmar(rng, f) : ""],
    ["meaning", f.meaning ? meaning(rng, f) : ""],
    ["source", titles.draw(rng)],
  ];
}

export function plan(): FilePlan<Flags> {
  const titles = titlePool(createRng(`${FILE}/titles`), "Pwo", 6);
  return {
    file: FILE,
    flags: planFlags(createRng(`${FILE}/plan`)),
    duplicates: REPEATS,
    makeRecord: (rng, f) => makeRecord(rng, f, titles),
    pairTargets: [
      { pair: AA_PAIR, total: 1_579, members: ["meaning", "myanmar"] },
      { pair: SGAW_PAIR, total: 13, members: ["meaning"] },
    ],
  };
}
