import { startTransition, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";
import { afterNextPaint } from "@/lib/after-paint";
import {
  AHEAD_CARDS,
  STEP_CARDS,
  UNMEASURED,
  cardsToFill,
  measuredView,
  nextStep,
  restHeight,
  scrollsByKey,
  sizedStep,
  type Edges,
  type ListView,
} from "@/lib/list-view";
import type { DictionaryEntry } from "@/lib/sources";

/**
 * The longest the rest of a new list waits for the paint of its first cards.
 * A window that is hidden, covered or not yet mapped gives no frames at all,
 * and the whole list must still arrive there.
 */
export const REST_OF_LIST_MS = 200;

/**
 * How long the steps hold off after a key that does not scroll (a Tab, a
 * letter). The web view hands the page one key at a time, each after the one
 * before was handled, so every key of a quick run (Tab, Tab, Tab) would wait
 * for a step of its own.
 */
export const KEYS_QUIET_MS = 100;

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

/** How the result cards follow one another, in CSS pixels. */
interface CardPitch {
  /** From one card's top to the next's; 0 while the list has fewer than two. */
  readonly stride: number;
  /** From one card's bottom to the next's top: the margin below a card. */
  readonly gap: number;
}

const UNPITCHED: CardPitch = { stride: 0, gap: 0 };

function cardPitch(list: HTMLElement): CardPitch {
  const first = list.firstElementChild;
  const second = first?.nextElementSibling ?? null;
  if (!first?.classList.contains("result-card") || !second?.classList.contains("result-card")) return UNPITCHED;
  const above = first.getBoundingClientRect();
  const top = second.getBoundingClientRect().top;
  return { stride: top - above.top, gap: Math.max(0, top - above.bottom) };
}

function inField(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLElement &&
    (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName))
  );
}

/** How far the list of one search has come: the number of its cards rendered, or all of them. */
interface Progress {
  readonly key: string;
  readonly cards: number;
  /** Whether the list has been whole: cards it gains since (a page more) are more of a list already read, not a new one. */
  readonly wasWhole: boolean;
}

/**
 * The progress of the list of `key` once it shows `cards`: a list never goes
 * back. A step asked for at a low priority may be handled after the list was
 * made whole at once; it must not cut the list back to that step.
 */
function reaching(key: string, cards: number): (progress: Progress) => Progress {
  return (progress) => {
    if (progress.key !== key) return { key, cards, wasWhole: false };
    return progress.cards >= cards ? progress : { ...progress, cards };
  };
}

/** A step asked for: the cards it brings the list to, how many it adds, and when its render began. */
interface Asked {
  readonly key: string;
  readonly cards: number;
  readonly size: number;
  readonly renderedAt?: number;
}

/** What the list renders now. */
export interface ShownCards {
  /** The visible results as far as they are rendered yet. */
  readonly cards: readonly DictionaryEntry[];
  /** Whether that is all of them. */
  readonly whole: boolean;
  /** The height, in CSS pixels, that the cards not rendered yet will take below them. */
  readonly restHeight: number;
  /**
   * Of that height, the margin below the last of those cards. Held as a
   * margin, it meets the margin of the line under the cards as the last
   * card's would, and the two fold into one.
   */
  readonly restMargin: number;
  /**
   * Whether the list is as tall as the whole list will be: it is whole, or
   * the height of its rest is held. Only then does what follows the cards
   * stand where it will stay, and its end come near because it was read.
   */
  readonly exact: boolean;
}

/**
 * The visible results as far as they are rendered yet. A new list (a new
 * query, dictionary, language or view, or the end of loading: a new `key`)
 * renders at once only the cards that fill the visible part of the list,
 * with the height of the others held below them, so that its first frame
 * comes as soon as it can with a scroll bar of the whole list. Once that frame
 * is painted, the rest follows in steps at a low priority, one right after
 * the other, each sized from the time the one before took, from the render of
 * its cards to their layout, so that a keystroke typed meanwhile waits for no
 * more than one step's budget. A list that has been whole and grows (a page
 * more) comes the same way: the cards it had, those that reach a little past
 * the visible part, then the rest in steps, so that a scroll going on meets
 * no stall. No card that was rendered ever leaves.
 *
 * While `paused` (a newer list is on its way) no step is asked for: steps
 * are rendered before the deferred render of a query, and would hold it back.
 * Nor is one asked for within a moment of a key that does not scroll.
 *
 * Whatever would move through a new list before its rest has come (a scroll
 * key outside the fields, the wheel, a touch, a press on the list's scroll
 * bar, or a scroll of any other kind) renders the rest at once, before it
 * moves the list, so that it acts exactly as it would on the whole list. A
 * page more is brought by a scroll and arrives while it goes on: there the
 * held height alone lets the scroll act as on the whole list, and the steps,
 * many cards each, keep ahead of it.
 *
 * The visible part is measured from the list itself after each paint and on
 * every scroll and resize, when its layout is clean anyway; until it has been
 * measured, a fixed number of cards comes first.
 */
export function useFirstCards(
  visibleResults: readonly DictionaryEntry[],
  listRef: RefObject<HTMLElement | null>,
  key: string,
  paused = false,
): ShownCards {
  // How far the latest list has come; a new list differs from it by its key.
  const [progress, setProgress] = useState<Progress>({ key, cards: WHOLE, wasWhole: true });
  const [pitch, setPitch] = useState<CardPitch>(UNPITCHED);
  const stride = pitch.stride;
  const view = useRef<ListView>(UNMEASURED);
  const stepSize = useRef(STEP_CARDS);
  const asked = useRef<Asked | undefined>(undefined);
  // The list whose first cards have been painted: its steps need not wait for frames.
  const painted = useRef<string | undefined>(undefined);
  // Until when the steps hold off, on the page's clock, for keys typed.
  const keysQuiet = useRef(0);
  const growing = progress.key === key && progress.wasWhole;
  // A page more's first cards are counted deep into the list, where the step
  // of the placeholders measured while loading would be far off: they are
  // counted in the cards' own step, and reach a little further, since the
  // scroll that brought them goes on.
  const first = growing
    ? cardsToFill({ reach: view.current.reach, stride: stride > 0 ? stride : view.current.stride }) + AHEAD_CARDS
    : cardsToFill(view.current);
  const cards = progress.key === key ? Math.max(progress.cards, first) : first;
  const length = visibleResults.length;
  const all = cards >= length;
  // A step is timed from its render on: the wait for its turn is not its cost.
  const step = asked.current;
  if (step !== undefined && step.key === key && step.cards === cards && step.renderedAt === undefined) {
    asked.current = { ...step, renderedAt: performance.now() };
  }
  // A list that has come whole counts the cards it shows, so that the cards
  // it gains later (a page more) come as a new list's do.
  if (all && (progress.key !== key || progress.cards !== length || !progress.wasWhole)) {
    setProgress({ key, cards: length, wasWhole: true });
  }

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

  // Read here, before the paint, since the browser lays the new cards out for
  // that paint anyway: a step's time ends with its layout, and the height
  // held for the rest comes from the cards just rendered (only the first list
  // of a run, or cards of another size, render once more for it).
  useLayoutEffect(() => {
    const list = listRef.current;
    if (list === null) return;
    const step = asked.current;
    if (step?.renderedAt !== undefined && step.key === key && step.cards === cards) {
      asked.current = undefined;
      list.getBoundingClientRect();
      stepSize.current = sizedStep(step.size, performance.now() - step.renderedAt);
    }
    if (all) return;
    const measured = cardPitch(list);
    if (measured.stride > 0 && (measured.stride !== pitch.stride || measured.gap !== pitch.gap)) setPitch(measured);
  }, [all, cards, key, listRef, pitch]);

  // The first step waits for the paint of the first cards (or the fallback's
  // time); each later one is asked for as soon as the one before is committed.
  // Either holds off while keys come.
  useLayoutEffect(() => {
    // A whole list's next growth waits for the paint of its first cards again.
    if (all) painted.current = undefined;
    if (all || paused) return;
    // A step of `size` cards, or, with none, the whole rest at once.
    const step = (size?: number) => {
      const next = size === undefined ? WHOLE : nextStep(cards, length, size);
      asked.current = size === undefined ? undefined : { key, cards: next, size };
      startTransition(() => setProgress(reaching(key, next)));
    };
    let held: ReturnType<typeof setTimeout> | undefined;
    const stepWhenQuiet = () => {
      const hold = keysQuiet.current - performance.now();
      if (hold > 0) held = setTimeout(stepWhenQuiet, hold);
      else step(stepSize.current);
    };
    if (painted.current === key) {
      stepWhenQuiet();
      return () => clearTimeout(held);
    }
    // Without frames (a hidden window, or one too busy to paint) a new list
    // comes whole; a page more, brought by a scroll, keeps to its steps.
    const timer = setTimeout(() => {
      stopWaiting();
      if (!growing) step();
      else {
        painted.current = key;
        stepWhenQuiet();
      }
    }, REST_OF_LIST_MS);
    const stopWaiting = afterNextPaint(() => {
      clearTimeout(timer);
      painted.current = key;
      stepWhenQuiet();
      return () => clearTimeout(held);
    });
    return () => {
      clearTimeout(timer);
      stopWaiting();
    };
  }, [all, cards, growing, key, length, paused]);

  // Input that would move through the list takes it whole first: these
  // listeners run before the input's own action (a wheel notch, a drag of the
  // scroll bar's thumb, a scroll), which then meets every card. A key's
  // scroll is animated towards a target that the height held for the rest
  // already places right, so it starts at once and the rest follows in the
  // next task, before the scroll's first frame; without that height the key
  // too waits for the rest.
  const heightHeld = stride > 0;
  useEffect(() => {
    const list = listRef.current;
    if (all || growing) return;
    let soon: ReturnType<typeof setTimeout> | undefined;
    const now = () => flushSync(() => setProgress(reaching(key, WHOLE)));
    const onKey = (event: KeyboardEvent) => {
      if (!scrollsByKey(event.key, inField(event.target))) {
        keysQuiet.current = performance.now() + KEYS_QUIET_MS;
        return;
      }
      if (!heightHeld) now();
      else soon ??= setTimeout(now, 0);
    };
    const passive = { capture: true, passive: true };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("wheel", now, passive);
    window.addEventListener("touchstart", now, passive);
    window.addEventListener("scroll", now, passive);
    list?.addEventListener("mousedown", now, true);
    return () => {
      clearTimeout(soon);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("wheel", now, passive);
      window.removeEventListener("touchstart", now, passive);
      window.removeEventListener("scroll", now, passive);
      list?.removeEventListener("mousedown", now, true);
    };
  }, [all, growing, heightHeld, key, listRef]);

  // The same array for as long as the same cards are shown, so that a render for anything else leaves the list alone.
  const shown = useMemo(() => (all ? visibleResults : visibleResults.slice(0, cards)), [all, visibleResults, cards]);
  const rest = all ? 0 : restHeight(length - cards, stride);
  const restMargin = rest > 0 ? Math.min(pitch.gap, rest) : 0;
  const exact = all || rest > 0;
  return useMemo(
    () => ({ cards: shown, whole: all, restHeight: rest, restMargin, exact }),
    [shown, all, rest, restMargin, exact],
  );
}
