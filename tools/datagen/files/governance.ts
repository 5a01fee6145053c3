// zera.json: governance terms in Sgaw Ostrel and English with explanations in both.
import type { Rng } from "../rng";
import { createRng } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord } from "../record";
import { choose, range } from "../plan";
import { capitalise, englishGloss, englishHeadword } from "../text/english";
import { myanmarSentence, myanmarText } from "../text/myanmar";
import { trailingSpace } from "../text/spacing";

export const FILE = "zera.json";
const RECORDS = 136;

interface Flags {
  meaningBreak: boolean;
  englishBreak: boolean;
}

function planFlags(rng: Rng): Flags[] {
  const all = range(RECORDS);
  const meaningBreak = choose(rng, RECORDS, all, 1);
  const englishBreak = choose(rng, RECORDS, all, 2);
  return all.map((i) => ({ meaningBreak: meaningBreak[i], englishBreak: englishBreak[i] }));
}

const TITLE = "Dudazavova: A Book of Governance";

function makeRecord(rng: Rng, f: Flags): GenRecord {
  const sgaw = { pairRate: 0.15 };
  let meaning = myanmarSentence(rng, "sgaw", rng.range(60, 200), sgaw);
  if (f.meaningBreak) meaning += "\n" + myanmarSentence(rng, "sgaw", rng.range(40, 120), sgaw);
  let english = capitalise(englishGloss(rng, rng.range(80, 250))) + ".";
  if (f.englishBreak) english += "\n" + capitalise(englishGloss(rng, rng.range(40, 120))) + ".";
  return [
    ["word", myanmarText(rng, "sgaw", rng.range(4, 16), sgaw)],
    ["word_english", capitalise(englishHeadword(rng))],
    ["verb", ""],
    ["meaning", meaning],
    ["english_meaning", english],
    ["const", ""],
    // Every source of this book was typed with white space after it.
    ["source", `${TITLE}, ch. ${rng.range(1, 12)}${trailingSpace(rng)}`],
  ];
}

export function plan(): FilePlan<Flags> {
  return {
    file: FILE,
    flags: planFlags(createRng(`${FILE}/plan`)),
    duplicates: 0,
    makeRecord,
  };
}
