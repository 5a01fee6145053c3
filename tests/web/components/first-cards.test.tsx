// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { REST_OF_LIST_MS, useFirstCards } from "@/components/useFirstCards";
import { MIN_STEP_CARDS, STEP_BUDGET_MS, STEP_CARDS, UNMEASURED_CARDS } from "@/lib/list-view";
import type { DictionaryEntry } from "@/lib/sources";

const entries = (count: number, prefix = "w") =>
  Array.from({ length: count }, (_, i) => ({ id: `${prefix}${i}`, headword: `${prefix}${i}` }) as DictionaryEntry);

const rect = (top: number, height: number) => ({ top, bottom: top + height }) as DOMRect;

/** The page's clock, moved only by the list's layouts below. */
let clock = 0;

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
    card.getBoundingClientRect = () => rect(100 + i * 84 - scrollTop, 80);
    list.append(card);
  }
  document.body.append(list);
  return list;
}

function renderList(list: readonly DictionaryEntry[], query: string, element: HTMLElement | null = null) {
  const listRef = { current: element };
  return renderHook(({ list, query }) => useFirstCards(list, listRef, query), { initialProps: { list, query } });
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

/** The number of cards shown after each painted frame, until the list is whole. */
async function lengthsPerFrame(result: { current: readonly DictionaryEntry[] }, paint: () => Promise<void>, total: number) {
  const lengths: number[] = [];
  for (let frame = 0; result.current.length < total && frame <= total; frame++) {
    await paint();
    lengths.push(result.current.length);
  }
  return lengths;
}

/** Step by step from `first` cards to `total`. */
const steps = (first: number, total: number) => {
  const lengths: number[] = [];
  for (let shown = first; shown < total; ) lengths.push((shown = Math.min(total, shown + STEP_CARDS)));
  return lengths;
};

describe("the first cards of a new list", () => {
  it.each([
    // A step that takes the budget keeps its size; a quicker one grows, at most twofold; a slower one shrinks.
    ["on the budget", STEP_BUDGET_MS, [16, 16, 16, 16]],
    ["twice as quick", STEP_BUDGET_MS / 2, [16, 32, 64, 64]],
    ["in no time", 0, [16, 32, 64, 64]],
    ["twice as slow", 2 * STEP_BUDGET_MS, [16, 8]],
    ["far too slow", 100 * STEP_BUDGET_MS, [16, MIN_STEP_CARDS, MIN_STEP_CARDS]],
  ])("render first, then the rest a step per painted frame, sized from a step %s, every card in place", async (_, layoutMs, sizes) => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const list = entries(250, "x");
    const { result, rerender } = renderList(entries(250), "", listElement(0, layoutMs));
    await paint();
    rerender({ list, query: "x" });
    expect(result.current).toHaveLength(6);
    expect(result.current[0]?.id).toBe("x0");
    const lengths = [6];
    while (result.current.length < 250 && lengths.length <= 250) {
      await paint();
      lengths.push(result.current.length);
      expect(result.current).toEqual(list.slice(0, result.current.length));
    }
    const steps = lengths.slice(1).map((length, i) => length - lengths[i]);
    expect(steps.slice(0, sizes.length)).toEqual(sizes);
    expect(result.current).toBe(list);
  });

  it("starts over from the first cards when a newer list comes during the steps", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(250, "x"), query: "x" });
    await paint();
    await paint();
    expect(result.current.length).toBeGreaterThan(UNMEASURED_CARDS + STEP_CARDS);
    rerender({ list: entries(250, "y"), query: "y" });
    expect(result.current).toHaveLength(UNMEASURED_CARDS);
    expect(result.current[0]?.id).toBe("y0");
    await lengthsPerFrame(result, paint, 250);
    expect(result.current).toHaveLength(250);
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
    expect(result.current).toHaveLength(expected);
    expect(await lengthsPerFrame(result, paint, 250)).toEqual(steps(expected, 250));
  });

  it.each([
    ["in a window that gives no frames", 0, UNMEASURED_CARDS],
    ["when the frames stop during the steps", 1, UNMEASURED_CARDS + STEP_CARDS],
  ])("arrive in full %s", async (_, frames, shown) => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(250, "x"), query: "x" });
    for (let frame = 0; frame < frames; frame++) await paint();
    expect(result.current).toHaveLength(shown);
    await act(async () => vi.advanceTimersByTime(REST_OF_LIST_MS - 1));
    expect(result.current).toHaveLength(shown);
    await act(async () => vi.advanceTimersByTime(1));
    expect(result.current).toHaveLength(250);
  });

  it.each([
    ["a short new list", entries(UNMEASURED_CARDS, "x"), "x", UNMEASURED_CARDS],
    ["the same search with more cards (a page more)", entries(500), "", 500],
  ])("renders %s whole at once", (_, list, query, length) => {
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list, query });
    expect(result.current).toHaveLength(length);
  });

  it("keeps a short list whole when it grows by a card", async () => {
    vi.useFakeTimers();
    const paint = stubFrames();
    const { result, rerender } = renderList(entries(250), "", listElement());
    await paint();
    rerender({ list: entries(6, "x"), query: "x" });
    expect(result.current).toHaveLength(6);
    rerender({ list: entries(7, "x"), query: "x" });
    expect(result.current).toHaveLength(7);
  });
});
