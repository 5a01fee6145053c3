// Shared by the benchmarks: where the generated data files are and how to
// read them into entries the way the page does.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { buildEntry, DICTIONARY_SOURCES, type DictionaryEntry, type DictionarySource } from "../../web/lib/sources";

export const ASSETS = process.env.OSTREL_ASSETS ?? join(import.meta.dirname, "../../gen/assets");

export function readTexts(): string[] {
  return DICTIONARY_SOURCES.map((source) => {
    const path = join(ASSETS, source.file);
    if (!existsSync(path)) {
      throw new Error(`${path} is missing; run: node_modules/.bin/tsx tools/datagen/main.ts gen/assets`);
    }
    return readFileSync(path, "utf8");
  });
}

export function parseAll(texts: readonly string[]): unknown[][] {
  return texts.map((text) => JSON.parse(text) as unknown[]);
}

/** One file's entries, in file order, as the page builds them. */
export function buildFile(source: DictionarySource, records: readonly unknown[]): DictionaryEntry[] {
  const entries = new Array<DictionaryEntry>(records.length);
  for (let position = 0; position < records.length; position++) {
    entries[position] = buildEntry(source, records[position], position);
  }
  return entries;
}

export function normaliseAll(files: readonly unknown[][]): DictionaryEntry[] {
  return files.flatMap((records, row) => buildFile(DICTIONARY_SOURCES[row], records));
}

export function median(samples: readonly number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

export function time(run: () => unknown): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}
