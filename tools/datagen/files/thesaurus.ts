// thesaurus.json: Sgaw Ostrel headwords explained in Sgaw Ostrel.
import type { Rng } from "../rng";
import { createRng } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord } from "../record";
import { categories, choose, positionsWhere } from "../plan";
import { myanmarOfLength, myanmarSentence, myanmarText, SGAW_PAIR } from "../text/myanmar";
import type { MyanmarOptions } from "../text/myanmar";
import { padEnd } from "../text/spacing";
import { titlePool } from "../text/titles";
import type { TitlePool } from "../text/titles";

export const FILE = "thesaurus.json";
const RECORDS = 22_293;
const REPEATS = 651;
const LONGEST_MEANING = 10_911;

interface Flags {
  /** `source`: the record holds nothing but its source. */
  cat: "full" | "noMeaning" | "noWord" | "source";
  verb: boolean;
  pron: boolean;
  meaningLength: "normal" | "long" | "max";
  meaningTyped: boolean;
}

function planFlags(rng: Rng): Flags[] {
  const n = RECORDS;
  const cat = categories<Flags["cat"]>(rng, n, { noMeaning: 3, noWord: 10, source: 19 }, "full");
  const full = positionsWhere(cat, (c) => c === "full");
  const withMeaning = positionsWhere(cat, (c) => c === "full" || c === "noWord");
  const verb = choose(rng, n, full, 7);
  const pron = choose(rng, n, full, 7);
  const lengthOf = categories<Flags["meaningLength"]>(rng, withMeaning.length, { max: 1, long: 75 }, "normal");
  const meaningLength = new Array<Flags["meaningLength"]>(n).fill("normal");
  withMeaning.forEach((p, k) => (meaningLength[p] = lengthOf[k]));
  const meaningTyped = choose(rng, n, withMeaning.filter((p) => meaningLength[p] === "normal"), 30);
  return cat.map((c, i) => ({
    cat: c,
    verb: verb[i],
    pron: pron[i],
    meaningLength: meaningLength[i],
    meaningTyped: meaningTyped[i],
  }));
}

function sgaw(rng: Rng, typed: boolean): MyanmarOptions {
  return { pairRate: rng.chance(0.5) ? 0.105 : 0, otherPairRate: rng.chance(0.004) ? 0.05 : 0, asTyped: typed };
}

function meaning(rng: Rng, f: Flags): string {
  if (f.meaningLength === "max") return myanmarOfLength(rng, "sgaw", LONGEST_MEANING, sgaw(rng, false));
  const length = f.meaningLength === "long" ? rng.range(1_001, 2_400) : rng.chance(0.06) ? rng.range(300, 900) : rng.range(10, 234);
  let text = myanmarSentence(rng, "sgaw", length, sgaw(rng, f.meaningTyped));
  if (f.meaningLength === "normal" && text.length > 1_000) text = text.slice(0, 999) + "\u104b";
  if (rng.chance(0.0015)) text = text.replace(" ", " \u200b");
  return rng.chance(0.03) ? padEnd(rng, text) : text;
}

function makeRecord(rng: Rng, f: Flags, titles: TitlePool): GenRecord {
  const hasWord = f.cat === "full" || f.cat === "noMeaning";
  const hasMeaning = f.cat === "full" || f.cat === "noWord";
  const word = hasWord ? myanmarText(rng, "sgaw", rng.range(2, 14), { pairRate: rng.chance(0.45) ? 0.35 : 0 }) : "";
  return [
    ["word", word && rng.chance(0.04) ? padEnd(rng, word) : word],
    ["verb", f.verb ? rng.pick(["n.", "v.", "adj."]) : ""],
    ["meaning", hasMeaning ? meaning(rng, f) : ""],
    ["const", f.pron ? myanmarText(rng, "sgaw", rng.range(2, 8)) : ""],
    ["source", titles.draw(rng)],
  ];
}

export function plan(): FilePlan<Flags> {
  const titles = titlePool(createRng(`${FILE}/titles`), "Ostrel Thesaurus", 40);
  return {
    file: FILE,
    flags: planFlags(createRng(`${FILE}/plan`)),
    duplicates: REPEATS,
    makeRecord: (rng, f) => makeRecord(rng, f, titles),
    pairTargets: [{ pair: SGAW_PAIR, total: 58_260, members: ["meaning", "word"] }],
  };
}
