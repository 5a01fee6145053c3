import { startTransition, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { afterNextPaint } from "@/lib/after-paint";
import { UNMEASURED, cardsToFill, measuredView, type Edges, type ListView } from "@/lib/list-view";
import type { DictionaryEntry } from "@/lib/sources";

/**
 * The longest the rest of a new list waits for the first cards' paint. A
 * window that is hidden, covered or not yet mapped gives no frames at all, and
 * the whole list must still arrive there.
 */
export const REST_OF_LIST_MS = 200;

const CARD_CLASSES = ["result-card", "result-skeleton"];

function isCard(element: Element | null): element is Element {
  return element !== null && CARD_CLASSES.some((name) => element.classList.contains(name));
}

/** The list's view as laid out now: read only where the layout is already clean (after a paint, in scroll and resize events). */
function measure(list: HTMLElement, seen: ListView): ListView {
  const cards: Edges[] = [];
  for (let card = list.firstElementChild; isCard(card) && cards.length < 2; card = card.nextElementSibling) {
    cards.push(card.getBoundingClientRect());
  }
  return measuredView(list.getBoundingClientRect(), list.scrollTop, window.innerHeight, cards, seen);
}

/**
 * The visible results as far as they are rendered yet. A new list (a new
 * query, dictionary, language or view, or the end of loading) renders at once
 * only the cards that fill the visible part of the list, and the rest after
 * that frame is painted, at a low priority, so the window shows the new list
 * as soon as it can and the next keystroke never waits for the cards below
 * the fold. Any other change (a page more, a saved or recent word) renders the
 * whole visible list at once, so no card ever leaves.
 *
 * The visible part is measured from the list itself after each paint and on
 * every scroll and resize, when its layout is clean anyway; until it has been
 * measured, a fixed number of cards comes first.
 */
export function useFirstCards(
  visibleResults: readonly DictionaryEntry[],
  listRef: RefObject<HTMLElement | null>,
  ...search: readonly string[]
): readonly DictionaryEntry[] {
  const key = search.join("\u0000");
  // The list whose whole visible results have been rendered; a new list differs from it.
  const [wholeKey, setWholeKey] = useState(key);
  const view = useRef<ListView>(UNMEASURED);
  const first = cardsToFill(view.current);
  const all = wholeKey === key || visibleResults.length <= first;
  // A list short enough to come whole is whole from now on: a later card
  // more (a recent word) or a smaller window must not cut it back.
  if (all && wholeKey !== key) setWholeKey(key);

  useEffect(() => {
    const remeasure = () => {
      const list = listRef.current;
      if (list !== null) view.current = measure(list, view.current);
    };
    const stopWaiting = afterNextPaint(() => {
      remeasure();
      return () => {};
    });
    const options = { capture: true, passive: true };
    window.addEventListener("scroll", remeasure, options);
    window.addEventListener("resize", remeasure, options);
    return () => {
      stopWaiting();
      window.removeEventListener("scroll", remeasure, options);
      window.removeEventListener("resize", remeasure, options);
    };
  }, [listRef]);

  useEffect(() => {
    if (all) return;
    const showAll = () => {
      clearTimeout(timer);
      const list = listRef.current;
      if (list !== null) view.current = measure(list, view.current);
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
  }, [all, key, listRef]);
  // The same array for as long as the same cards are shown, so that a render for anything else leaves the list alone.
  return useMemo(() => (all ? visibleResults : visibleResults.slice(0, first)), [all, visibleResults, first]);
}
