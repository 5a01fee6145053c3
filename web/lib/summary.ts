/**
 * The short text a result card shows after the word class.
 *
 * The Sgaw-to-English dictionary is read for its English, so its cards show
 * only that; every other dictionary shows its first Ostrel text, falling back
 * to an explanation, then Burmese, then English.
 */
import type { DictionaryEntry } from "./sources";

const SUMMARY_FIELDS = ["sgaw", "westPwo", "eastPwo", "definition", "burmese", "english"] as const;

/** The full summary text of an entry, or undefined when it has none. */
export function entrySummary(entry: DictionaryEntry): string | undefined {
  if (entry.sourceId === "sgaw-english") return entry.english;
  for (const field of SUMMARY_FIELDS) {
    const value = entry[field];
    if (value !== undefined) return value;
  }
  return undefined;
}

// A colon or semicolon swallows the white space on both sides of it, so the
// pieces come out without the blanks that surrounded the separator.
const SEPARATOR = /\s*[:;]\s*/u;

/**
 * The first non-empty piece of a summary cut at colons and semicolons,
 * trimmed; undefined when the summary is missing or holds only separators and
 * white space. Line breaks inside a piece are kept: the card's style shows
 * them as blanks.
 */
export function summarySegment(summary: string | undefined): string | undefined {
  if (summary === undefined) return undefined;
  for (const piece of summary.split(SEPARATOR)) {
    const segment = piece.trim();
    if (segment !== "") return segment;
  }
  return undefined;
}
