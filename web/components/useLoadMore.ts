import { useCallback, useEffect, type RefObject, type UIEvent } from "react";
import { LOAD_MORE_ROOT_MARGIN, isNearListEnd, scrollsItself } from "@/lib/load-more";

/**
 * The two triggers that bring in the next page of results: an observer on the
 * sentinel line at the end of the list, and the list's own scroll events.
 * Both call `loadMore`, which grows the latest count, so two reports before
 * the next render add two pages.
 *
 * Neither asks while the list is shorter than the whole list will be (its
 * first cards, with no height held for the rest: `exact` false): the end of
 * such a list is near by itself, not because it was read.
 *
 * Returns the scroll handler for the list. The observer is the page's last
 * effect; it is rebuilt whenever the number of results, the visible count or
 * whether the list is as tall as the whole list changes, and disconnected
 * when the screen is taken down.
 */
export function useLoadMore(
  listRef: RefObject<HTMLElement | null>,
  sentinelRef: RefObject<HTMLElement | null>,
  resultCount: number,
  visibleCount: number,
  loadMore: () => void,
  exact: boolean,
): (event: UIEvent<HTMLElement>) => void {
  useEffect(
    function observeSentinel() {
      const sentinel = sentinelRef.current;
      if (sentinel === null || !exact || resultCount <= visibleCount) return;
      // Engines without the observer still page through the scroll handler.
      if (typeof IntersectionObserver === "undefined") return;
      const list = listRef.current;
      // On wide screens the list scrolls itself; on narrow ones the document does.
      const root = list !== null && scrollsItself(list) ? list : null;
      const observer = new IntersectionObserver(
        (reports) => {
          for (const report of reports) if (report.isIntersecting) loadMore();
        },
        { root, rootMargin: LOAD_MORE_ROOT_MARGIN },
      );
      observer.observe(sentinel);
      return () => observer.disconnect();
    },
    // loadMore changes only with resultCount, so it adds nothing to when the observer must be rebuilt.
    [resultCount, visibleCount, exact],
  );

  return useCallback(
    (event: UIEvent<HTMLElement>) => {
      if (exact && resultCount > visibleCount && isNearListEnd(event.currentTarget)) loadMore();
    },
    [resultCount, visibleCount, loadMore, exact],
  );
}
