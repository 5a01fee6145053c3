import { useEffect } from "react";
import { PREPARE_SLICE_MS } from "@/lib/search";
import { isPrepared, searchIndex } from "@/lib/search-index";
import type { DictionaryEntry } from "@/lib/sources";
import { warmSearchWork } from "@/lib/warm-search";

/** How often the page looks whether the search preparation has ended, in milliseconds. */
export const PREPARED_POLL_MS = 100;

/**
 * Once the search preparation has ended, warms the search (see
 * warm-search.ts) in the idle time after it, in slices of at most about
 * PREPARE_SLICE_MS, so that a keystroke meanwhile waits for one slice at
 * most. Stops when the entries change or the screen is taken down.
 */
export function useWarmSearch(entries: readonly DictionaryEntry[], loading: boolean): void {
  useEffect(() => {
    if (loading || entries.length === 0) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const work = warmSearchWork(entries);
    const slice = () => {
      const deadline = performance.now() + PREPARE_SLICE_MS;
      do {
        if (work.next().done) return;
      } while (performance.now() < deadline);
      timer = setTimeout(slice, 0);
    };
    const wait = () => {
      timer = isPrepared(searchIndex(entries)) ? setTimeout(slice, 0) : setTimeout(wait, PREPARED_POLL_MS);
    };
    wait();
    return () => {
      clearTimeout(timer);
      work.return();
    };
  }, [entries, loading]);
}
