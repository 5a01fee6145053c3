/**
 * Named moments of start-up, left as performance marks (and measures) so that a
 * benchmark in the real window can read them back with
 * performance.getEntriesByType("mark") and ("measure").
 * The names are a fixed contract with that benchmark. Where the page has no
 * performance marks (some test environments), nothing is recorded.
 */
export type LoadStep = "fetch" | "response" | "body" | "parsed" | "normalised";

export type PageMoment =
  | "entries-ready"
  | "results-committed"
  | "results-painted"
  | "search-prepare-start"
  | "search-prepared";

function mark(name: string): void {
  if (typeof performance !== "undefined" && typeof performance.mark === "function") performance.mark(name);
}

/** One step of loading one data file, e.g. "ostrel:parsed:thesaurus.json". */
export function markFile(step: LoadStep, file: string): void {
  mark(`ostrel:${step}:${file}`);
}

export function markMoment(moment: PageMoment): void {
  mark(`ostrel:${moment}`);
}

/** Work on one data file that is timed around itself. */
export type FileWork = "build";

/** The page's clock, for the start of a measure; 0 where the page has none. */
export function clockNow(): number {
  return typeof performance !== "undefined" && typeof performance.now === "function" ? performance.now() : 0;
}

/** The work on one data file from `start` (see clockNow) to now, e.g. "ostrel:build:thesaurus.json". */
export function measureFile(work: FileWork, file: string, start: number): void {
  if (typeof performance !== "undefined" && typeof performance.measure === "function") {
    performance.measure(`ostrel:${work}:${file}`, { start, end: performance.now() });
  }
}
