/**
 * Keeping the selection among the visible results.
 *
 * The page's own selections never go through the recent list, so this only
 * says which entry should be selected; the screen applies it.
 */
import type { DictionaryEntry } from "./sources";

/**
 * The selection the visible results call for: the first visible result when
 * the selected entry is not among them (compared by id), null when nothing is
 * visible, and undefined when the current selection may stay.
 */
export function selectionToSync(
  visibleResults: readonly DictionaryEntry[],
  selectedEntry: DictionaryEntry | null,
): DictionaryEntry | null | undefined {
  if (visibleResults.length === 0) return selectedEntry === null ? undefined : null;
  if (selectedEntry !== null && visibleResults.some((entry) => entry.id === selectedEntry.id)) return undefined;
  return visibleResults[0];
}
