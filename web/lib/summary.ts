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

// One white space character at a given offset, read in place (lastIndex set
// first), so that looking at a character makes no string of it.
const SPACE_AT = new RegExp(SPACE, "y");

function isSpaceAt(text: string, at: number): boolean {
  SPACE_AT.lastIndex = at;
  return SPACE_AT.test(text);
}

function isSeparator(code: number): boolean {
  return code === 0x3a || code === 0x3b; // ":" or ";"
}

/**
 * The first non-empty piece of a summary cut at colons and semicolons,
 * trimmed; undefined when the summary is missing or holds only separators and
 * white space. Line breaks inside a piece are kept: the card's style shows
 * them as blanks.
 *
 * A separator swallows the white space on both sides of it, and a piece is
 * trimmed anyway, so the segment runs from the first character that is
 * neither white space nor a separator up to the next separator, less the
 * white space before it. Read in place: a card that mounts makes the one
 * string it shows, not a piece for every separator of a long summary.
 */
export function summarySegment(summary: string | undefined): string | undefined {
  if (summary === undefined) return undefined;
  const length = summary.length;
  let start = 0;
  while (start < length && (isSeparator(summary.charCodeAt(start)) || isSpaceAt(summary, start))) start++;
  if (start === length) return undefined;
  let end = start + 1;
  while (end < length && !isSeparator(summary.charCodeAt(end))) end++;
  while (isSpaceAt(summary, end - 1)) end--;
  return summary.slice(start, end);
}
