// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FIRST_CARDS, REST_OF_LIST_MS, useFirstCards } from "@/components/useFirstCards";
import type { DictionaryEntry } from "@/lib/sources";

const entries = (count: number, prefix = "w") =>
  Array.from({ length: count }, (_, i) => ({ id: `${prefix}${i}`, headword: `${prefix}${i}` }) as DictionaryEntry);

function renderList(list: readonly DictionaryEntry[], query: string) {
  return renderHook(({ list, query }) => useFirstCards(list, query), { initialProps: { list, query } });
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the first cards of a new list", () => {
  it("render first, and the rest once that frame is painted", async () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    const { result, rerender } = renderList(entries(250), "");
    expect(result.current).toHaveLength(250);
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current).toHaveLength(FIRST_CARDS);
    expect(result.current[0]?.id).toBe("x0");
    await act(async () => {
      for (const run of frames.splice(0)) run(0);
      vi.advanceTimersByTime(0);
    });
    expect(result.current).toHaveLength(250);
  });

  it("arrive in full in a window that gives no frames", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("requestAnimationFrame", () => 1);
    vi.stubGlobal("cancelAnimationFrame", () => {});
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list: entries(250, "x"), query: "x" });
    expect(result.current).toHaveLength(FIRST_CARDS);
    await act(async () => vi.advanceTimersByTime(REST_OF_LIST_MS - 1));
    expect(result.current).toHaveLength(FIRST_CARDS);
    await act(async () => vi.advanceTimersByTime(1));
    expect(result.current).toHaveLength(250);
  });

  it.each([
    ["a short new list", entries(FIRST_CARDS, "x"), "x", FIRST_CARDS],
    ["the same search with more cards (a page more)", entries(500), "", 500],
  ])("renders %s whole at once", (_, list, query, length) => {
    const { result, rerender } = renderList(entries(250), "");
    rerender({ list, query });
    expect(result.current).toHaveLength(length);
  });
});
