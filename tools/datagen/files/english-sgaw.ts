// cenglishtoostrel.json: English headwords with their Sgaw Ostrel translations.
import type { Rng } from "../rng";
import { createRng, weighted } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord } from "../record";
import { categories, choose, positionsWhere } from "../plan";
import { englishHeadword, englishOfLength, WORD_CLASSES } from "../text/english";
import { myanmarOfLength, myanmarText, SGAW_PAIR } from "../text/myanmar";
import type { MyanmarOptions } from "../text/myanmar";
import { joinSenses, padEnd } from "../text/spacing";
import { titlePool } from "../text/titles";
import { decomposedAccent, foreignCapitals, innerZeroWidth, latinAside } from "../text/mixed";

export const FILE = "cenglishtoostrel.json";
const RECORDS = 49_695;
const REPEATS = 6_810;

interface Flags {
  word: "text" | "space";
  wordTrail: boolean;
  wordMax: boolean;
  wordTyped: boolean;
  verb: "text" | "int" | "blank";
  meaning: "text" | "int" | "blank";
  breaks: "none" | "crlf" | "lf";
  meaningMax: boolean;
  meaningTyped: boolean;
  meaningCaps: boolean;
  mm: "absent" | "blank" | "text";
  /** A pronunciation, a single blank, or nothing; a single blank goes with a blank source. */
  pron: "text" | "space" | "blank";
}

function planFlags(rng: Rng): Flags[] {
  const n = RECORDS;
  const meaning = categories<Flags["meaning"]>(rng, n, { blank: 35, int: 1 }, "text");
  const meaningText = positionsWhere(meaning, (m) => m === "text");
  const wordSpace = choose(rng, n, meaningText, 2);
  const wordText = positionsWhere(wordSpace, (s) => !s);
  const wordMax = choose(rng, n, wordText, 1);
  const plainWords = wordText.filter((i) => !wordMax[i]);
  const wordTrail = choose(rng, n, plainWords, 15_641);
  const wordTyped = choose(rng, n, plainWords, 3);
  const meaningMax = choose(rng, n, meaningText, 1);
  const plainMeanings = meaningText.filter((i) => !meaningMax[i]);
  const breakOf = categories<Flags["breaks"]>(rng, plainMeanings.length, { crlf: 1_825, lf: 351 }, "none");
  const breaks = new Array<Flags["breaks"]>(n).fill("none");
  plainMeanings.forEach((p, k) => (breaks[p] = breakOf[k]));
  const meaningTyped = choose(rng, n, plainMeanings, 60);
  const meaningCaps = choose(rng, n, plainMeanings, 25);
  const verb = categories<Flags["verb"]>(rng, n, { blank: 3_222, int: 3 }, "text");
  const mm = categories<Flags["mm"]>(rng, n, { text: 17, blank: 2_272 }, "absent");
  const pron = categories<Flags["pron"]>(rng, n, { space: 12_682, text: 14_907 }, "blank");
  return meaning.map((m, i) => ({
    word: wordSpace[i] ? "space" : "text",
    wordTrail: wordTrail[i],
    wordMax: wordMax[i],
    wordTyped: wordTyped[i],
    verb: verb[i],
    meaning: m,
    breaks: breaks[i],
    meaningMax: meaningMax[i],
    meaningTyped: meaningTyped[i],
    meaningCaps: meaningCaps[i],
    mm: mm[i],
    pron: pron[i],
  }));
}

const LONGEST_WORD = 177;
const LONGEST_MEANING = 977;

function sgawOptions(rng: Rng, typed: boolean): MyanmarOptions {
  const holder = rng.chance(0.5);
  return { pairRate: holder ? 0.14 : 0, otherPairRate: rng.chance(0.003) ? 0.05 : 0, asTyped: typed };
}

function senseLength(rng: Rng): number {
  if (rng.chance(0.04)) return rng.range(40, 220);
  return rng.range(4, 23);
}

function meaningText(rng: Rng, f: Flags): string {
  if (f.meaningMax) return myanmarOfLength(rng, "sgaw", LONGEST_MEANING, sgawOptions(rng, false));
  const opts = sgawOptions(rng, f.meaningTyped);
  let text: string;
  if (f.breaks === "none") {
    const senses = rng.chance(0.2) ? rng.range(2, 3) : 1;
    const parts: string[] = [];
    for (let i = 0; i < senses; i++) parts.push(myanmarText(rng, "sgaw", senseLength(rng), opts));
    text = parts.join(rng.pick(["\u104a ", "; ", ", "]));
  } else {
    const parts: string[] = [];
    const senses = rng.range(2, 5);
    for (let i = 0; i < senses; i++) parts.push(myanmarText(rng, "sgaw", senseLength(rng), opts));
    text = joinSenses(rng, parts, f.breaks === "crlf" ? "\r\n" : "\n");
  }
  if (rng.chance(0.03)) text += " " + latinAside(rng, rng.chance(0.1));
  if (f.meaningCaps) text += " " + foreignCapitals(rng);
  if (rng.chance(0.0008)) text = innerZeroWidth(rng, text);
  if (text.length > LONGEST_MEANING - 20) text = text.slice(0, LONGEST_MEANING - 20).trimEnd() + "\u104b";
  return rng.chance(0.04) ? padEnd(rng, text) : text;
}

function makeRecord(rng: Rng, f: Flags, titles: ReturnType<typeof titlePool>): GenRecord {
  let word = " ";
  if (f.word === "text") {
    word = f.wordMax ? englishOfLength(rng, LONGEST_WORD) : englishHeadword(rng);
    if (f.wordTyped) word = decomposedAccent(word);
    if (f.wordTrail) word = padEnd(rng, word);
  }
  const verb =
    f.verb === "blank" ? "" : f.verb === "int" ? rng.int(3) : weighted(rng, WORD_CLASSES) + (rng.chance(0.01) ? " " : "");
  const meaning = f.meaning === "blank" ? "" : f.meaning === "int" ? rng.range(0, 9) : meaningText(rng, f);
  const rec: GenRecord = [
    ["word", word],
    ["verb", verb],
    ["meaning", meaning],
  ];
  if (f.mm !== "absent") rec.push(["mm_word", f.mm === "text" ? myanmarText(rng, "burmese", rng.range(4, 20)) : ""]);
  const pron =
    f.pron === "space" ? " " : f.pron === "blank" ? "" : myanmarText(rng, "sgaw", rng.range(2, 9), { pairRate: 0.1 });
  rec.push(["const", pron]);
  rec.push(["source", f.pron === "space" ? "" : titles.draw(rng) + (rng.chance(0.02) ? " " : "")]);
  return rec;
}

export function plan(): FilePlan<Flags> {
  const titles = titlePool(createRng(`${FILE}/titles`), "Anglo-Ostrel", 12);
  return {
    file: FILE,
    flags: planFlags(createRng(`${FILE}/plan`)),
    duplicates: REPEATS,
    makeRecord: (rng, f) => makeRecord(rng, f, titles),
    pairTargets: [{ pair: SGAW_PAIR, total: 33_112, members: ["meaning"] }],
  };
}
