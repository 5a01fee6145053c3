import { startTransition, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { afterNextPaint } from "@/lib/after-paint";
import {
  STEP_CARDS,
  UNMEASURED,
  cardsToFill,
  measuredView,
  nextStep,
  sizedStep,
  type Edges,
  type ListView,
} from "@/lib/list-view";
import type { DictionaryEntry } from "@/lib/sources";

/**
 * The longest each step of a new list waits for the paint of the one before.
 * A window that is hidden, covered or not yet mapped gives no frames at all,
 * and the whole list must still arrive there: it then comes all at once.
 */
export const REST_OF_LIST_MS = 200;

/** Every card of the visible results. */
const WHOLE = Number.POSITIVE_INFINITY;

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

/** How far the list of one search has come: the number of its cards rendered, or all of them. */
interface Progress {
  readonly key: string;
  readonly cards: number;
}

/** A step asked for: the cards it brings the list to, how many it adds, and when its render began. */
interface Asked extends Progress {
  readonly size: number;
  readonly renderedAt?: number;
}

/**
 * The visible results as far as they are rendered yet. A new list (a new
 * query, dictionary, language or view, or the end of loading) renders at once
 * only the cards that fill the visible part of the list; after that frame is
 * painted, the rest follows a few cards per painted frame, at a low priority,
 * so the window shows the new list as soon as it can and no frame, and no
 * keystroke typed meanwhile, waits for all the cards below the fold at once.
 * Any other change (a page more, a saved or recent word) renders the whole
 * visible list at once, so no card ever leaves.
 *
 * The visible part is measured from the list itself after each paint and on
 * every scroll and resize, when its layout is clean anyway; until it has been
 * measured, a fixed number of cards comes first. Each step is sized from the
 * time the one before took, from the render of its cards to their layout.
 */
export function useFirstCards(
  visibleResults: readonly DictionaryEntry[],
  listRef: RefObject<HTMLElement | null>,
  ...search: readonly string[]
): readonly DictionaryEntry[] {
  const key = search.join("\u0000");
  // How far the latest list has come; a new list differs from it by its key.
  const [progress, setProgress] = useState<Progress>({ key, cards: WHOLE });
  const view = useRef<ListView>(UNMEASURED);
  const stepSize = useRef(STEP_CARDS);
  const asked = useRef<Asked | undefined>(undefined);
  const first = cardsToFill(view.current);
  const cards = progress.key === key ? Math.max(progress.cards, first) : first;
  const all = cards >= visibleResults.length;
  // A step is timed from its render on: the wait for its turn is not its cost.
  const step = asked.current;
  if (step !== undefined && step.key === key && step.cards === cards && step.renderedAt === undefined) {
    asked.current = { ...step, renderedAt: performance.now() };
  }
  // A list that has come whole is whole from now on: a later card more (a
  // recent word) or a smaller window must not cut it back.
  if (all && (progress.key !== key || progress.cards !== WHOLE)) setProgress({ key, cards: WHOLE });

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

  // A step's time ends with its layout, done here rather than just before
  // the paint so that it is timed with the step; it costs the same either way.
  useLayoutEffect(() => {
    const step = asked.current;
    if (step?.renderedAt === undefined || step.key !== key || step.cards !== cards) return;
    asked.current = undefined;
    listRef.current?.getBoundingClientRect();
    stepSize.current = sizedStep(step.size, performance.now() - step.renderedAt);
  }, [cards, key, listRef]);

  // Each step, once committed, waits for its own paint before the next.
  const total = visibleResults.length;
  useEffect(() => {
    if (all) return;
    // A step of `size` cards, or, with none, the whole rest at once.
    const step = (size?: number) => {
      clearTimeout(timer);
      stopWaiting();
      const list = listRef.current;
      if (list !== null) view.current = measure(list, view.current);
      const next = size === undefined ? WHOLE : nextStep(cards, total, size);
      asked.current = size === undefined ? undefined : { key, cards: next, size };
      startTransition(() => setProgress({ key, cards: next }));
    };
    const timer = setTimeout(() => step(), REST_OF_LIST_MS);
    const stopWaiting = afterNextPaint(() => {
      step(stepSize.current);
      return () => {};
    });
    return () => {
      clearTimeout(timer);
      stopWaiting();
    };
  }, [all, cards, key, listRef, total]);
  // The same array for as long as the same cards are shown, so that a render for anything else leaves the list alone.
  return useMemo(() => (all ? visibleResults : visibleResults.slice(0, cards)), [all, visibleResults, cards]);
}
