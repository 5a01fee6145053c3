// ostreltoenglish.json: Sgaw Ostrel headwords with English translations.
import type { Rng } from "../rng";
import { createRng } from "../rng";
import type { FilePlan } from "../build";
import type { GenRecord } from "../record";
import { categories, choose, positionsWhere } from "../plan";
import { capitalise, englishGloss, englishOfLength } from "../text/english";
import { myanmarText } from "../text/myanmar";
import { joinSenses, padEnd } from "../text/spacing";
import { titlePool } from "../text/titles";
import type { TitlePool } from "../text/titles";

export const FILE = "ostreltoenglish.json";
const RECORDS = 12_472;
const REPEATS = 43;

interface Flags {
  /** Which of headword and translation the record holds; `source` holds neither, nor anything else but its book. */
  cat: "full" | "noMeaning" | "noWord" | "source";
  verb: boolean;
  wordBreak: boolean;
  meaningBreak: boolean;
  meaningLength: "normal" | "long" | "max";
  meaningTyped: boolean;
  mm: "absent" | "blank" | "text";
  book: boolean;
}

const LONGEST_MEANING = 3_633;

function planFlags(rng: Rng): Flags[] {
  const n = RECORDS;
  const cat = categories<Flags["cat"]>(rng, n, { noMeaning: 272, noWord: 3, source: 14 }, "full");
  const full = positionsWhere(cat, (c) => c === "full");
  const withWord = positionsWhere(cat, (c) => c === "full" || c === "noMeaning");
  const withMeaning = positionsWhere(cat, (c) => c === "full" || c === "noWord");
  const verb = choose(rng, n, full, 7);
  const wordBreak = choose(rng, n, withWord, 2);
  const meaningBreak = choose(rng, n, withMeaning, 4_354);
  const lengthOf = categories<Flags["meaningLength"]>(rng, withMeaning.length, { max: 1, long: 67 }, "normal");
  const meaningLength = new Array<Flags["meaningLength"]>(n).fill("normal");
  withMeaning.forEach((p, k) => (meaningLength[p] = lengthOf[k]));
  const meaningTyped = choose(rng, n, withMeaning.filter((p) => meaningLength[p] !== "max"), 4);
  const notSource = positionsWhere(cat, (c) => c !== "source");
  const mmText = choose(rng, n, notSource, 266);
  const rest = positionsWhere(mmText, (m) => !m);
  const mmBlank = choose(rng, n, rest, 5_849);
  const sourceOnly = positionsWhere(cat, (c) => c === "source");
  const others = positionsWhere(cat, (c) => c !== "source");
  const bookOthers = choose(rng, n, others, 6_131 - sourceOnly.length);
  return cat.map((c, i) => ({
    cat: c,
    verb: verb[i],
    wordBreak: wordBreak[i],
    meaningBreak: meaningBreak[i],
    meaningLength: meaningLength[i],
    meaningTyped: meaningTyped[i],
    mm: mmText[i] ? "text" : mmBlank[i] ? "blank" : "absent",
    book: c === "source" || bookOthers[i],
  }));
}

function headword(rng: Rng, f: Flags): string {
  const opts = { pairRate: rng.chance(0.45) ? 0.3 : 0 };
  let w = myanmarText(rng, "sgaw", rng.range(2, 12), opts);
  if (f.wordBreak) w += "\n" + myanmarText(rng, "sgaw", rng.range(2, 8), opts);
  return rng.chance(0.08) ? padEnd(rng, w) : w;
}

function sense(rng: Rng, typed: boolean): string {
  let s = englishGloss(rng, rng.chance(0.05) ? rng.range(100, 300) : rng.range(6, 50));
  // About one translation in ten names a Sgaw Ostrel word as well.
  if (rng.chance(0.07) || typed) {
    const sgaw = myanmarText(rng, "sgaw", rng.range(3, 12), { pairRate: 0.45, asTyped: typed });
    s += rng.chance(0.5) ? ` (${sgaw})` : `; cf. ${sgaw}`;
  }
  if (rng.chance(0.002)) s += " \\ " + englishGloss(rng, 6);
  return s;
}

function meaning(rng: Rng, f: Flags): string {
  if (f.meaningLength === "max") {
    const head = englishGloss(rng, 40) + (f.meaningBreak ? "\n" : "; ");
    return head + englishOfLength(rng, LONGEST_MEANING - head.length);
  }
  const target = f.meaningLength === "long" ? rng.range(1_001, 2_600) : 0;
  const senses: string[] = [sense(rng, f.meaningTyped)];
  const extra = f.meaningBreak ? rng.range(1, 3) : rng.chance(0.15) ? 1 : 0;
  for (let i = 0; i < extra; i++) senses.push(sense(rng, false));
  let text: string;
  if (f.meaningBreak) text = joinSenses(rng, senses, "\n");
  else text = senses.join("; ");
  while (text.length < target) text += (f.meaningBreak ? "\n" : "; ") + sense(rng, false);
  if (f.meaningLength === "long" && text.length > 3_000) text = text.slice(0, 3_000).trimEnd() + ".";
  if (f.meaningLength === "normal" && text.length > 1_000) text = text.slice(0, 990).trimEnd() + ".";
  if (rng.chance(0.1)) text = capitalise(text);
  return rng.chance(0.06) ? padEnd(rng, text) : text;
}

function makeRecord(rng: Rng, f: Flags, books: TitlePool): GenRecord {
  const hasWord = f.cat === "full" || f.cat === "noMeaning";
  const hasMeaning = f.cat === "full" || f.cat === "noWord";
  const rec: GenRecord = [
    ["word", hasWord ? headword(rng, f) : ""],
    ["verb", f.verb ? rng.pick(["n.", "v.", "adj.", "adv."]) : ""],
    ["meaning", hasMeaning ? meaning(rng, f) : ""],
    ["const", ""],
  ];
  if (f.mm !== "absent") rec.push(["mm_word", f.mm === "text" ? myanmarText(rng, "burmese", rng.range(3, 24)) : ""]);
  rec.push(["book", f.book ? books.draw(rng) + (rng.chance(0.03) ? " " : "") : ""]);
  return rec;
}

export function plan(): FilePlan<Flags> {
  const books = titlePool(createRng(`${FILE}/titles`), "Ostrel-English", 40);
  return {
    file: FILE,
    flags: planFlags(createRng(`${FILE}/plan`)),
    duplicates: REPEATS,
    makeRecord: (rng, f) => makeRecord(rng, f, books),
  };
}
