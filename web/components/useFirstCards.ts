import { startTransition, useEffect, useState } from "react";
import { afterNextPaint } from "@/lib/after-paint";
import type { DictionaryEntry } from "@/lib/sources";

/** Cards rendered at once for a new list: more than a tall window shows. */
export const FIRST_CARDS = 24;

/**
 * The longest the rest of a new list waits for the first cards' paint. A
 * window that is hidden, covered or not yet mapped gives no frames at all, and
 * the whole list must still arrive there.
 */
export const REST_OF_LIST_MS = 200;

/**
 * The visible results as far as they are rendered yet. A new search (query,
 * dictionary, language or view) renders its first cards at once and the
 * rest after that frame is painted, at a low priority, so the window shows
 * the new list as soon as it can and the next keystroke never waits for the
 * cards below the fold. Any other change (a page more, a saved or recent
 * word) renders the whole visible list at once, so no card ever leaves.
 */
export function useFirstCards(
  visibleResults: readonly DictionaryEntry[],
  ...search: readonly string[]
): readonly DictionaryEntry[] {
  const key = search.join("\u0000");
  // The search whose whole list has been rendered; a new search differs from it.
  const [wholeKey, setWholeKey] = useState(key);
  const all = wholeKey === key || visibleResults.length <= FIRST_CARDS;
  useEffect(() => {
    if (all) return;
    const showAll = () => {
      clearTimeout(timer);
      startTransition(() => setWholeKey(key));
    };
    const timer = setTimeout(showAll, REST_OF_LIST_MS);
    const stopWaiting = afterNextPaint(() => {
      showAll();
      return () => {};
    });
    return () => {
      clearTimeout(timer);
      stopWaiting();
    };
  }, [all, key]);
  return all ? visibleResults : visibleResults.slice(0, FIRST_CARDS);
}
