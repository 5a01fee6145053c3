// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KEYS_QUIET_MS, REST_OF_LIST_MS, useFirstCards } from "@/components/useFirstCards";
import { AHEAD_CARDS, MAX_STEP_CARDS, MIN_STEP_CARDS, STEP_BUDGET_MS, UNMEASURED_CARDS } from "@/lib/list-view";
import type { DictionaryEntry } from "@/lib/sources";

const entries = (count: number, prefix = "w") =>
  Array.from({ length: count }, (_, i) => ({ id: `${prefix}${i}`, headword: `${prefix}${i}` }) as DictionaryEntry);

const rect = (top: number, height: number) => ({ top, bottom: top + height }) as DOMRect;

/** The page's clock, moved only by the list's layouts below. */
let clock = 0;

/** The step from one card's top to the next in the list below. */
const STRIDE = 84;

/**
 * A list box 400 px tall at the viewport's top 100, scrolled by `scrollTop`,
 * whose cards are 80 px tall, one every 84 px. Reading its box lays it out,
 * which takes `layoutMs`.
 */
function listElement(scrollTop = 0, layoutMs = STEP_BUDGET_MS): HTMLElement {
  const list = document.createElement("div");
  list.getBoundingClientRect = () => {
    clock += layoutMs;
    return rect(100, 400);
  };
  Object.defineProperty(list, "scrollTop", { value: scrollTop });
  for (let i = 0; i < 3; i++) {
    const card = document.createElement("button");
    card.className = "result-card";
    card.getBoundingClientRect = () => rect(100 + i * STRIDE - scrollTop, 80);
    list.append(card);
  }
  document.body.append(list);
  return list;
}

/** Renders the hook; `lengths` gets the number of cards of every commit. */
function renderList(list: readonly DictionaryEntry[], query: string, element: HTMLElement | null = null) {
  const listRef = { current: element };
  const lengths: number[] = [];
  const view = renderHook(
    ({ list, query, paused }: { list: readonly DictionaryEntry[]; query: string; paused?: boolean }) => {
      const shown = useFirstCards(list, listRef, query, paused);
      useLayoutEffect(() => {
        lengths.push(shown.cards.length);
      });
      return shown;
    },
    { initialProps: { list, query } },
  );
  return { ...view, lengths };
}

/** Frames the test runs itself, and a clock that only the list's layouts move (set after fake timers, which have a clock of their own). */
function stubFrames() {
  clock = 0;
  vi.spyOn(performance, "now").mockImplementation(() => clock);
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  return async () =>
    act(async () => {
      for (const run of frames.splice(0)) run(0);
      vi.advanceTimersByTime(0);
    });
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.body.replaceChildren();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The cards added by each commit after the first of `lengths`. */
const added = (lengths: readonly number[]) => lengths.slice(1).map((length, i) => length - lengths[i]);

describe("the first cards of a new list", () => {
  it.each([
    // A step that takes the budget keeps its size; a quicker one grows, at most twofold; a slower one shrinks.
    ["on the budget", STEP_BUDGET_MS, [64, 64, 64, 52]],
    ["twice as quick", STEP_BUDGET_MS / 2, [64, 128, 52]],
    ["in no time", 0, [64, 128, 52]],
    ["twice as slow", 2 * STEP_BUDGET_MS, [64, 32, MIN_STEP_CARDS]],
    ["far too slow", 100 * STEP_BUDGET_MS, [64, MIN_STEP_CARDS, MIN_STEP_CARDS]],
  ])("come first, then, after their paint, the rest in steps one after the other, sized from a step %s", async (_, layoutMs, sizes) => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const list = entries(250, "x");
    const { result, rerender, lengths } = renderList(entries(250), "", listElement(0, layoutMs));
    await paint();
    lengths.length = 0;
    rerender({ list, query: "x" });
    expect(result.current.cards).toHaveLength(6);
    expect(result.current.cards[0]?.id).toBe("x0");
    // One frame, and no more: each step is asked for as soon as the one before is in.
    await paint();
    expect(result.current.cards).toBe(list);
    expect(result.current.whole).toBe(true);
    const steps = added(lengths.filter((length, i) => length !== lengths[i - 1]));
    expect(steps.slice(0, sizes.length)).toEqual(sizes);
    expect(steps.reduce((a, b) => a + b, 6)).toBe(250);
  });

  it("holds the height of the cards still to come below the first ones", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement());
    await paint();
    expect(result.current.restHeight).toBe(0);
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(6);
    expect(result.current.restHeight).toBe((250 - 6) * STRIDE);
    // The last card's margin, which folds with the margin of what follows the cards.
    expect(result.current.restMargin).toBe(STRIDE - 80);
    await paint();
    expect(result.current.restHeight).toBe(0);
    expect(result.current.restMargin).toBe(0);
  });

  it("starts over from the first cards when a newer list comes before the rest", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(UNMEASURED_CARDS);
    rerender({ list: entries(250, "y"), query: "y" });
    expect(result.current.cards).toHaveLength(UNMEASURED_CARDS);
    expect(result.current.cards[0]?.id).toBe("y0");
    await paint();
    expect(result.current.cards).toHaveLength(250);
    expect(result.current.cards[249]?.id).toBe("y249");
  });

  it("take no step while a newer list is on its way", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement());
    await paint();
    rerender({ list: entries(250, "x"), query: "x", paused: true });
    await paint();
    await act(async () => vi.advanceTimersByTime(10 * REST_OF_LIST_MS));
    expect(result.current.cards).toHaveLength(6);
    rerender({ list: entries(250, "x"), query: "x", paused: false });
    await paint();
    expect(result.current.cards).toHaveLength(250);
  });

  it("hold their steps while keys that do not scroll come", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement(0, 1));
    await paint();
    rerender({ list: entries(250, "x"), query: "x" });
    act(() => {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", bubbles: true }));
    });
    await paint();
    expect(result.current.cards).toHaveLength(6);
    clock += KEYS_QUIET_MS;
    await act(async () => vi.advanceTimersByTime(KEYS_QUIET_MS));
    expect(result.current.cards).toHaveLength(250);
  });

  it.each([
    // 400 px from the list's top: five steps of 84 px and a cut card, then one spare.
    ["at the top", 0, 6],
    // Scrolled by 300 px, the visible part reaches 700 px into the list.
    ["scrolled", 300, 10],
  ])("are as many as fill the measured list %s", async (_, scrollTop, expected) => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement(scrollTop));
    await paint();
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(expected);
    await paint();
    expect(result.current.cards).toHaveLength(250);
  });

  it("arrive in full in a window that gives no frames", async () => {
    vi.useFakeTimers();
    stubFrames();
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(250, "x"), query: "x" });
    await act(async () => vi.advanceTimersByTime(REST_OF_LIST_MS - 1));
    expect(result.current.cards).toHaveLength(UNMEASURED_CARDS);
    await act(async () => vi.advanceTimersByTime(1));
    expect(result.current.cards).toHaveLength(250);
  });

  it("renders a short new list whole at once", () => {
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(UNMEASURED_CARDS, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(UNMEASURED_CARDS);
    expect(result.current.whole).toBe(true);
  });

  it("keeps a short list whole when it grows by a card", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement());
    await paint();
    rerender({ list: entries(6, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(6);
    rerender({ list: entries(7, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(7);
  });
});

/** Near the end of a whole page of 250: the visible part reaches 20,700 + 400 px into the list. */
const NEAR_THE_END = 20_700;
/** The cards that fill it (251.2 strides, a cut card, a spare), and those a page more adds ahead of them. */
const FILLED_NEAR_THE_END = 253;
const FIRST_OF_A_PAGE_MORE = FILLED_NEAR_THE_END + AHEAD_CARDS;

describe("a page more", () => {
  it("keeps the cards it had, adds those that reach past the visible part, holds the rest's height, and brings the rest in steps after the paint", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender, lengths } = renderList(entries(250), "", listElement(NEAR_THE_END));
    await paint();
    lengths.length = 0;
    const grown = entries(500);
    rerender({ list: grown, query: "" });
    expect(result.current.cards).toHaveLength(FIRST_OF_A_PAGE_MORE);
    expect(result.current.cards[0]?.id).toBe("w0");
    expect(result.current.restHeight).toBe((500 - FIRST_OF_A_PAGE_MORE) * STRIDE);
    expect(result.current.exact).toBe(true);
    expect(result.current.whole).toBe(false);
    // Nothing more before the paint of those cards.
    await act(async () => vi.advanceTimersByTime(REST_OF_LIST_MS - 1));
    expect(result.current.cards).toHaveLength(FIRST_OF_A_PAGE_MORE);
    await paint();
    expect(result.current.cards).toBe(grown);
    expect(result.current.restHeight).toBe(0);
    const steps = added([250, ...lengths].filter((length, i, all) => length !== all[i - 1]));
    expect(steps[0]).toBe(FIRST_OF_A_PAGE_MORE - 250);
    expect(steps.length).toBeGreaterThan(2);
    expect(Math.max(...steps.slice(1))).toBeLessThanOrEqual(MAX_STEP_CARDS);
  });

  it("comes in steps again after a first page more has come whole", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement(NEAR_THE_END));
    await paint();
    rerender({ list: entries(500), query: "" });
    await paint();
    expect(result.current.cards).toHaveLength(500);
    rerender({ list: entries(750), query: "" });
    expect(result.current.cards).toHaveLength(500);
    expect(result.current.restHeight).toBe(250 * STRIDE);
    await paint();
    expect(result.current.cards).toHaveLength(750);
  });
});

describe("input while a new list has only its first cards", () => {
  const field = () => document.body.appendChild(document.createElement("input"));
  const select = () => document.body.appendChild(document.createElement("select"));
  const page = () => document.body;
  /** A key pressed with the focus on what `at` gives (the list itself: on a card). */
  const key = (at: (list: HTMLElement) => EventTarget, name: string) => (list: HTMLElement) =>
    at(list).dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
  const card = (list: HTMLElement) => list.firstElementChild as Element;
  const on = (type: string, make: (type: string) => Event) => (list: HTMLElement) => list.dispatchEvent(make(type));

  // "at once": within the input's own listeners, before its action; "next
  // task": a key's scroll, animated towards a target that the height held for
  // the rest already places, has the cards before its first frame.
  const inputs: [string, "at once" | "next task" | "never", (list: HTMLElement) => void][] = [
    ["End on the page", "next task", key(page, "End")],
    ["PageDown on a card", "next task", key(card, "PageDown")],
    ["Space on the page", "next task", key(page, " ")],
    ["Home on the page", "next task", key(page, "Home")],
    ["ArrowDown in a select", "never", key(select, "ArrowDown")],
    ["End in the search box", "never", key(field, "End")],
    ["a letter on the page", "never", key(page, "a")],
    ["a wheel notch", "at once", on("wheel", (t) => new WheelEvent(t, { bubbles: true, deltaY: 53 }))],
    ["a press on the list (its scroll bar)", "at once", on("mousedown", (t) => new MouseEvent(t, { bubbles: true }))],
    ["a touch", "at once", on("touchstart", (t) => new Event(t, { bubbles: true }))],
    ["a scroll of the list", "at once", on("scroll", (t) => new Event(t))],
  ];
  it.each(inputs)("%s: the whole list %s", async (_, when, send) => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const element = listElement();
    const { result, rerender } = renderList(entries(250), "", element);
    await paint();
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(6);
    // Read inside the listener's own turn: the cards are there before the input's action.
    let seen = 0;
    const after = () => {
      seen = result.current.cards.length;
    };
    window.addEventListener("keydown", after);
    for (const type of ["wheel", "mousedown", "touchstart", "scroll"]) element.addEventListener(type, after);
    send(element);
    expect(seen).toBe(when === "at once" ? 250 : 6);
    act(() => vi.advanceTimersByTime(0));
    expect(result.current.cards).toHaveLength(when === "never" ? 6 : 250);
    expect(result.current.restHeight).toBe(when === "never" ? (250 - 6) * STRIDE : 0);
  });

  // A page more is brought by a scroll and comes while it goes on: nothing
  // renders its rest at once, which would stall that scroll.
  it.each(inputs)("%s on a page more: its steps alone bring the rest", async (_, __, send) => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const element = listElement(NEAR_THE_END);
    const { result, rerender } = renderList(entries(250), "", element);
    await paint();
    rerender({ list: entries(500), query: "" });
    send(element);
    act(() => vi.advanceTimersByTime(0));
    expect(result.current.cards).toHaveLength(FIRST_OF_A_PAGE_MORE);
    clock += KEYS_QUIET_MS;
    await act(async () => vi.advanceTimersByTime(KEYS_QUIET_MS));
    await paint();
    expect(result.current.cards).toHaveLength(500);
  });

  it("takes a scroll key at once when no card has been measured to hold the rest's height", () => {
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current.cards).toHaveLength(UNMEASURED_CARDS);
    let seen = 0;
    const after = () => {
      seen = result.current.cards.length;
    };
    window.addEventListener("keydown", after);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true }));
    window.removeEventListener("keydown", after);
    expect(seen).toBe(250);
  });
});
