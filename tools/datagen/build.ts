// Turns one file's plan into its text: repeats chosen, records of their own
// made distinct, pair counts made exact, the layout written.
import { createRng } from "./rng";
import type { Rng } from "./rng";
import type { GenRecord } from "./record";
import { planDuplicates } from "./duplicates";
import { fixPairCount } from "./pairs";
import type { PairTarget } from "./pairs";
import { formatRecord, joinRecords } from "./layout";

export interface FilePlan<F> {
  file: string;
  /** Planned properties of every position, in file order. */
  flags: readonly F[];
  duplicates: number;
  /** Positions whose records hold no text of their own and so must repeat each other. */
  identicalByNature?: (flags: F) => boolean;
  makeRecord: (rng: Rng, flags: F) => GenRecord;
  pairTargets?: readonly PairTarget[];
}

export interface BuiltFile {
  file: string;
  text: string;
  records: readonly GenRecord[];
}

const MAX_ATTEMPTS = 100;

export function buildFile<F>(plan: FilePlan<F>): BuiltFile {
  const n = plan.flags.length;
  const profiles = plan.flags.map((f) => JSON.stringify(f));
  const natural = plan.identicalByNature;
  const dups = planDuplicates(createRng(`${plan.file}/repeats`), profiles, plan.duplicates, (i) =>
    natural ? natural(plan.flags[i]) : false,
  );

  const textRng = createRng(`${plan.file}/text`);
  const own: (GenRecord | undefined)[] = new Array(n).fill(undefined);
  const written = new Array<string>(n);
  const seen = new Set<string>();
  for (let i = 0; i < n; i++) {
    if (dups.sourceOf[i] >= 0) continue;
    let attempt = 0;
    for (;;) {
      const rec = plan.makeRecord(textRng, plan.flags[i]);
      const text = formatRecord(rec);
      if (!seen.has(text)) {
        seen.add(text);
        own[i] = rec;
        written[i] = text;
        break;
      }
      if (++attempt === MAX_ATTEMPTS) throw new Error(`${plan.file}: record ${i} keeps repeating another`);
    }
  }

  const pairRng = createRng(`${plan.file}/pairs`);
  const edited = new Set<number>();
  for (const target of plan.pairTargets ?? []) fixPairCount(pairRng, own, dups.weight, target, edited);
  // An edit must not make a record equal to another one.
  for (const i of edited) seen.delete(written[i]);
  for (const i of edited) {
    const rec = own[i];
    if (!rec) continue;
    written[i] = formatRecord(rec);
    if (seen.has(written[i])) throw new Error(`${plan.file}: an edit made record ${i} repeat another`);
    seen.add(written[i]);
  }

  const records = new Array<GenRecord>(n);
  for (let i = 0; i < n; i++) {
    const s = dups.sourceOf[i];
    const src = s >= 0 ? s : i;
    const rec = own[src];
    if (!rec) throw new Error(`${plan.file}: record ${i} was not made`);
    records[i] = rec;
    if (s >= 0) written[i] = written[s];
  }
  return { file: plan.file, text: joinRecords(written), records };
}
