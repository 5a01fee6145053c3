// epod.json: English words with East Pwo Ostrel and Burmese; JSON null for a blank.
import type { Rng } from "../rng";
import { createRng, weighted } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord, MemberValue } from "../record";
import { categories, choose, positionsWhere } from "../plan";
import { englishHeadword, englishOfLength, englishSentence } from "../text/english";
import { AA_PAIR, myanmarSentence, myanmarText } from "../text/myanmar";

export const FILE = "epod.json";
const RECORDS = 13_700;
const REPEATS = 264;
const LONGEST_ENGLISH = 114;

interface Flags {
  /** `none`: null in every member; `ostrel`: no English word. */
  cat: "both" | "ostrel" | "none";
  englishMax: boolean;
  ostrelTyped: boolean;
  wordClass: boolean;
  burmese: "none" | "text" | "zw";
  burmeseTyped: boolean;
  /** Which of the three example members hold text. */
  example: "none" | "all" | "ostrelEnglish" | "ostrelBurmese" | "burmese";
}

function planFlags(rng: Rng): Flags[] {
  const n = RECORDS;
  const cat = categories<Flags["cat"]>(rng, n, { none: 3, ostrel: 118 }, "both");
  const some = positionsWhere(cat, (c) => c !== "none");
  const both = positionsWhere(cat, (c) => c === "both");
  const englishMax = choose(rng, n, both, 1);
  const ostrelTyped = choose(rng, n, some, 2_926);
  const wordClass = choose(rng, n, some, 981);
  const burmeseOf = categories<Flags["burmese"]>(rng, some.length, { zw: 6, text: 4_989 - 6 }, "none");
  const burmese = new Array<Flags["burmese"]>(n).fill("none");
  some.forEach((p, k) => (burmese[p] = burmeseOf[k]));
  const burmeseTyped = choose(rng, n, positionsWhere(burmese, (b) => b === "text"), 50);
  const exampleOf = categories<Flags["example"]>(rng, some.length, { all: 146, ostrelEnglish: 21, ostrelBurmese: 105, burmese: 47 }, "none");
  const example = new Array<Flags["example"]>(n).fill("none");
  some.forEach((p, k) => (example[p] = exampleOf[k]));
  return cat.map((c, i) => ({
    cat: c,
    englishMax: englishMax[i],
    ostrelTyped: ostrelTyped[i],
    wordClass: wordClass[i],
    burmese: burmese[i],
    burmeseTyped: burmeseTyped[i],
    example: example[i],
  }));
}

const WORD_CLASSES: readonly (readonly [string, number])[] = [
  ["n.", 40], ["v.", 25], ["adj.", 15], ["adv.", 6], ["prep.", 2], ["conj.", 1], ["pron.", 2], ["num.", 1], ["part.", 1],
];

function sometimesPadded(rng: Rng, text: string): string {
  return rng.chance(0.01) ? text + " " : text;
}

function makeRecord(rng: Rng, f: Flags): GenRecord {
  const pwo = { pairRate: 0.009 };
  let ostrel: MemberValue = null;
  let english: MemberValue = null;
  let burmese: MemberValue = null;
  if (f.cat !== "none") {
    ostrel = sometimesPadded(rng, myanmarText(rng, "pwo", rng.range(3, 15), { ...pwo, asTyped: f.ostrelTyped }));
  }
  if (f.cat === "both") english = f.englishMax ? englishOfLength(rng, LONGEST_ENGLISH) : sometimesPadded(rng, englishHeadword(rng));
  if (f.burmese !== "none") {
    const b = myanmarText(rng, "burmese", rng.range(2, 18), { pairRate: 0.006, asTyped: f.burmeseTyped });
    burmese = f.burmese === "zw" ? "\u200c" + b : b;
  }
  const hasOstrelExample = f.example === "all" || f.example === "ostrelEnglish" || f.example === "ostrelBurmese";
  const hasEnglishExample = f.example === "all" || f.example === "ostrelEnglish";
  const hasBurmeseExample = f.example === "all" || f.example === "ostrelBurmese" || f.example === "burmese";
  return [
    ["Ostrel", ostrel],
    ["Word Class", f.wordClass ? weighted(rng, WORD_CLASSES) : null],
    ["English", english],
    ["Burmese", burmese],
    ["Ostrel Example", hasOstrelExample ? myanmarSentence(rng, "pwo", rng.range(15, 60), pwo) : null],
    ["English Example", hasEnglishExample ? englishSentence(rng, rng.range(15, 60)) : null],
    ["Burmese Example", hasBurmeseExample ? myanmarSentence(rng, "burmese", rng.range(15, 60), { pairRate: 0.01 }) : null],
  ];
}

export function plan(): FilePlan<Flags> {
  return {
    file: FILE,
    flags: planFlags(createRng(`${FILE}/plan`)),
    duplicates: REPEATS,
    identicalByNature: (f) => f.cat === "none",
    makeRecord,
    pairTargets: [{ pair: AA_PAIR, total: 611, members: ["Ostrel", "Burmese", "Ostrel Example", "Burmese Example"] }],
  };
}
