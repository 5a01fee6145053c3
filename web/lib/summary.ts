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

// The white space of a summary: the page's cleaning cuts trim()'s set (which
// is what \s matches), and Unicode counts next line (U+0085) as white space
// too. Zero-width characters are not white space.
const SPACE = "[\\s\\u0085]";

// A colon or semicolon swallows the white space on both sides of it, so the
// pieces come out without the blanks that surrounded the separator.
const SEPARATOR = new RegExp(`${SPACE}*[:;]${SPACE}*`, "u");
const SPACE_CHARACTER = new RegExp(`^${SPACE}$`, "u");

/** `piece` without white space at either end; every such character is one code unit. */
function trimSpace(piece: string): string {
  let start = 0;
  let end = piece.length;
  while (start < end && SPACE_CHARACTER.test(piece[start])) start++;
  while (end > start && SPACE_CHARACTER.test(piece[end - 1])) end--;
  return piece.slice(start, end);
}

/**
 * The first non-empty piece of a summary cut at colons and semicolons,
 * trimmed; undefined when the summary is missing or holds only separators and
 * white space. Line breaks inside a piece are kept: the card's style shows
 * them as blanks.
 */
export function summarySegment(summary: string | undefined): string | undefined {
  if (summary === undefined) return undefined;
  for (const piece of summary.split(SEPARATOR)) {
    const segment = trimSpace(piece);
    if (segment !== "") return segment;
  }
  return undefined;
}
