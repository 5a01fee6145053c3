// The suite's own view of the served data: the very entries the page builds,
// made in node from out/assets with the page's modules, so that expected
// counts and orders come from the data rather than from numbers typed here.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { OUT_DIR } from "../support/static-server";
import { computeResults, type SearchInputs } from "../../web/lib/search";
import { DICTIONARY_SOURCES, buildEntry, type DictionaryEntry, type DictionaryId } from "../../web/lib/sources";
import { foldText } from "../../web/lib/fold";

export const TOTAL_RECORDS = 127_398;

let cached: DictionaryEntry[] | undefined;

export function servedEntries(): DictionaryEntry[] {
  cached ??= DICTIONARY_SOURCES.flatMap((source) => {
    const path = join(OUT_DIR, "assets", source.file);
    // A file missing from the export is served as the main document, which the page skips; so does this.
    if (!existsSync(path)) return [];
    const records: unknown[] = JSON.parse(readFileSync(path, "utf8"));
    return records.map((record, position) => buildEntry(source, record, position));
  });
  return cached;
}

export function entriesOf(id: DictionaryId): DictionaryEntry[] {
  return servedEntries().filter((entry) => entry.sourceId === id);
}

export function expectedResults(query: string, options: Partial<Omit<SearchInputs, "entries" | "deferredQuery">> = {}): DictionaryEntry[] {
  return computeResults({
    entries: servedEntries(),
    dictionaryFilter: "all",
    viewMode: "browse",
    savedIds: [],
    recentIds: [],
    searchLanguage: "all",
    ...options,
    deferredQuery: foldText(query),
  });
}

/** The displayed total for a count, grouped as the browser's en-US locale groups it. */
export function totalText(count: number): string {
  return `${count.toLocaleString("en-US")} results`;
}
