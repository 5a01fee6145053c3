/**
 * The plain text that Copy puts on the clipboard: the word and every
 * translation and explanation, one per line, as the entry holds them. Word
 * class, pronunciation, example and source are left out on purpose: the
 * copied text is meant to be pasted as a gloss.
 */
import type { DictionaryEntry } from "./sources";

const COPIED_FIELDS = [
  "headword",
  "english",
  "burmese",
  "sgaw",
  "westPwo",
  "eastPwo",
  "definition",
  "englishDefinition",
] as const;

/** Present values in field order, one line feed between them, none at the end; equal values are not merged. */
export function entryCopyText(entry: DictionaryEntry): string {
  const lines: string[] = [];
  for (const field of COPIED_FIELDS) {
    const value = entry[field];
    if (value !== undefined) lines.push(value);
  }
  return lines.join("\n");
}

/** How long a successful copy shows "Copied", in milliseconds. */
export const COPIED_FLAG_MS = 1600;
