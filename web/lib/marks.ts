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

/** Work that can be timed only in pieces. */
export type FileWork = "build";

/**
 * One piece of the work on one data file, from `start` (the page's clock) to now, e.g.
 * "ostrel:build:thesaurus.json"; the pieces of one file add up to the time the work held the thread.
 */
export function measureFile(work: FileWork, file: string, start: number): void {
  if (typeof performance !== "undefined" && typeof performance.measure === "function") {
    performance.measure(`ostrel:${work}:${file}`, { start, end: performance.now() });
  }
}
