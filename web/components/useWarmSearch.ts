import { useEffect } from "react";
import { RESULT_PAGE_SIZE, searchResults } from "@/lib/search";
import { isPrepared, searchIndex } from "@/lib/search-index";
import type { DictionaryEntry } from "@/lib/sources";

/** How often the page looks whether the search preparation has ended, in milliseconds. */
export const PREPARED_POLL_MS = 100;

/** Folded queries that take each way through a search: one unit and more, Latin and Myanmar script. */
export const WARM_QUERIES = ["e", "en", "\u1000", "\u1000\u1031"] as const;

/**
 * Once the search preparation has ended, searches a few queries in the idle
 * time after it, one a task, and throws their results away. The script
 * engine compiles a function for speed only after it has run, so without
 * this the first keystroke after loading would run the whole search in its
 * slowest form. Stops when the entries change or the screen is taken down.
 */
export function useWarmSearch(entries: readonly DictionaryEntry[], loading: boolean): void {
  useEffect(() => {
    if (loading || entries.length === 0) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let next = 0;
    const warm = () => {
      if (next >= WARM_QUERIES.length) return;
      const list = searchResults({
        entries,
        dictionaryFilter: "all",
        viewMode: "browse",
        savedIds: [],
        recentIds: [],
        searchLanguage: "all",
        deferredQuery: WARM_QUERIES[next++],
      });
      list.take(RESULT_PAGE_SIZE);
      timer = setTimeout(warm, 0);
    };
    const wait = () => {
      timer = isPrepared(searchIndex(entries)) ? setTimeout(warm, 0) : setTimeout(wait, PREPARED_POLL_MS);
    };
    wait();
    return () => clearTimeout(timer);
  }, [entries, loading]);
}
