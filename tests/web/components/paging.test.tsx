// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeIntersectionObserver, cards, installBrowserFakes, manyWords, renderLoaded, selectedWord, settleList, stubData } from "./support";

beforeEach(() => {
  installBrowserFakes();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function sentinelText(): string | null | undefined {
  return document.querySelector(".result-limit")?.textContent;
}

function liveObserver(): FakeIntersectionObserver {
  const live = FakeIntersectionObserver.live();
  expect(live).toHaveLength(1);
  return live[0];
}

function list(): HTMLElement {
  return document.querySelector(".result-list") as HTMLElement;
}

function setBox(element: HTMLElement, box: { scrollHeight: number; clientHeight: number; scrollTop?: number }) {
  Object.defineProperty(element, "scrollHeight", { value: box.scrollHeight, configurable: true });
  Object.defineProperty(element, "clientHeight", { value: box.clientHeight, configurable: true });
  if (box.scrollTop !== undefined) element.scrollTop = box.scrollTop;
}

describe("load more", () => {
  it("shows no sentinel for exactly one page", async () => {
    stubData(manyWords(250));
    await renderLoaded();
    expect(cards()).toHaveLength(250);
    expect(sentinelText()).toBeUndefined();
    expect(FakeIntersectionObserver.live()).toHaveLength(0);
  });

  it("adds a page per observer report, capped at the result count, and then drops the sentinel", async () => {
    stubData(manyWords(601));
    await renderLoaded();
    expect(cards()).toHaveLength(250);
    expect(sentinelText()).toBe("Showing 250 of 601 matches. Scroll for more.");
    const first = liveObserver();
    expect(first.targets[0]).toBe(document.querySelector(".result-limit"));
    expect(first.options.rootMargin).toBe("360px 0px");

    act(() => first.report(false));
    expect(cards()).toHaveLength(250);
    // The page's cards come as a new list's do: those in view, then the rest in steps.
    act(() => first.report());
    await settleList();
    expect(cards()).toHaveLength(500);
    expect(first.disconnected).toBe(true);

    // Two reports before the next render: two pages, still capped.
    const second = liveObserver();
    act(() => {
      second.report();
      second.report();
    });
    await settleList();
    expect(cards()).toHaveLength(601);
    expect(sentinelText()).toBeUndefined();
    expect(FakeIntersectionObserver.live()).toHaveLength(0);
  });

  it("watches within the list when it scrolls itself, otherwise within the viewport", async () => {
    stubData(manyWords(900));
    await renderLoaded();
    expect(liveObserver().options.root).toBeNull();
    setBox(list(), { scrollHeight: 5000, clientHeight: 600 });
    act(() => liveObserver().report());
    await settleList();
    expect(liveObserver().options.root).toBe(list());
  });

  it("adds a page from the list's scroll handler only near its end", async () => {
    stubData(manyWords(600));
    await renderLoaded();
    setBox(list(), { scrollHeight: 5000, clientHeight: 600, scrollTop: 1000 });
    fireEvent.scroll(list());
    expect(cards()).toHaveLength(250);
    setBox(list(), { scrollHeight: 5000, clientHeight: 600, scrollTop: 4100 });
    fireEvent.scroll(list());
    await settleList();
    expect(cards()).toHaveLength(500);
  });

  it("falls back to one page on a new query, and the selection follows into the first page", async () => {
    stubData(manyWords(600));
    await renderLoaded();
    act(() => liveObserver().report());
    await settleList();
    fireEvent.click(cards()[400]);
    expect(selectedWord()).toBe("word000400");
    fireEvent.change(screen.getByLabelText("Search dictionary"), { target: { value: "word " } });
    await act(async () => {});
    // The selection follows in the same render as the list; the first cards
    // come first, without the line that asks for more: the end of so short a
    // list is in view, and would bring in a page nobody scrolled to.
    expect(selectedWord()).toBe("word000000");
    expect(cards().length).toBeGreaterThan(0);
    expect(cards().length).toBeLessThan(250);
    expect(sentinelText()).toBeUndefined();
    expect(FakeIntersectionObserver.live()).toHaveLength(0);
    await settleList();
    expect(cards()).toHaveLength(250);
    expect(selectedWord()).toBe("word000000");
    expect(sentinelText()).toBe("Showing 250 of 600 matches. Scroll for more.");
    expect(liveObserver().targets[0]).toBe(document.querySelector(".result-limit"));
  });

  it.each([
    // The card that held the focus leaves with the old list: the focus passes to the new list's selected card.
    ["a card that leaves", () => cards()[3], "word0005", () => document.querySelector(".result-card.selected")],
    // A card that stays keeps it.
    ["a card that stays", () => cards()[0], "word00000", () => cards()[0]],
    // Focus that is not in the list stays where it is.
    ["the search box", () => screen.getByLabelText("Search dictionary"), "word0005", () => screen.getByLabelText("Search dictionary")],
  ])("keeps the focus in the list when a new list comes, from %s", async (_, focused, query, expected) => {
    stubData(manyWords(600));
    await renderLoaded();
    (focused() as HTMLElement).focus();
    fireEvent.change(screen.getByLabelText("Search dictionary"), { target: { value: query } });
    await act(async () => {});
    expect(selectedWord()).toBe(`${query}${"0".repeat(10 - query.length)}`);
    expect(document.activeElement).toBe(expected());
    expect(document.activeElement).not.toBe(document.body);
  });

  it("keeps the count when saved words change", async () => {
    stubData(manyWords(600));
    await renderLoaded();
    act(() => liveObserver().report());
    fireEvent.click(screen.getByText("Save word"));
    await settleList();
    expect(cards()).toHaveLength(500);
  });

  it("disconnects the observer when the screen is taken down", async () => {
    stubData(manyWords(600));
    const view = await renderLoaded();
    const observer = liveObserver();
    view.unmount();
    expect(observer.disconnected).toBe(true);
  });
});
