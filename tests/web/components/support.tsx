// Shared set-up for the screen's component tests: small data files served by
// a stubbed fetch, a controllable IntersectionObserver and a clipboard.
import { act, render, screen } from "@testing-library/react";
import { vi } from "vitest";
import DictionaryPage from "@/components/DictionaryPage";
import { REST_OF_LIST_MS } from "@/components/useFirstCards";
import { entryCache } from "@/lib/load";

export type DataFiles = Record<string, unknown>;

/** Three English–Sgaw words, one Sgaw–English word and three term-list words. */
export const SMALL_DATA: DataFiles = {
  "cenglishtoostrel.json": [
    { word: "apple", verb: "noun", meaning: "sgaw apple: a fruit", const: "ap-pl" },
    { word: "apply", verb: "verb", meaning: "sgaw apply" },
    { word: "banana", verb: "noun", meaning: "sgaw banana" },
  ],
  "ostreltoenglish.json": [{ word: "\u1000\u101e\u1036", meaning: "water; river" }],
  "medical.json": [{ word: "fever", mm_word: "\u1016\u103b\u102c\u1038", meaning: "med fever" }],
  "geo.json": [{ word: "river", meaning: "geo river" }],
  "political.json": [{ word: "vote", meaning: "pol vote" }],
};

/** `count` thesaurus records named word000000, word000001, ... */
export function manyWords(count: number): DataFiles {
  return {
    "thesaurus.json": Array.from({ length: count }, (_, i) => ({ word: `word${String(i).padStart(6, "0")}`, meaning: `m${i}` })),
  };
}

/** Answers "/assets/<file>" from `files`; a missing file is answered as the host does, with the main document. */
export function stubData(files: DataFiles) {
  const requested: string[] = [];
  const fetchStub = vi.fn(async (path: string) => {
    requested.push(path);
    const name = path.replace(/^\/assets\//, "");
    if (!(name in files)) return new Response("<!DOCTYPE html><html></html>", { status: 200 });
    return new Response(JSON.stringify(files[name]), { status: 200 });
  });
  vi.stubGlobal("fetch", fetchStub);
  return { fetchStub, requested };
}

/** An IntersectionObserver whose reports the test sends itself. */
export class FakeIntersectionObserver {
  static instances: FakeIntersectionObserver[] = [];
  readonly targets: Element[] = [];
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit = {},
  ) {
    FakeIntersectionObserver.instances.push(this);
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  unobserve() {}
  disconnect() {
    this.disconnected = true;
  }
  takeRecords(): IntersectionObserverEntry[] {
    return [];
  }
  /** Reports every watched target as intersecting (or not). */
  report(isIntersecting = true) {
    const records = this.targets.map((target) => ({ target, isIntersecting }) as IntersectionObserverEntry);
    this.callback(records, this as unknown as IntersectionObserver);
  }
  static live(): FakeIntersectionObserver[] {
    return FakeIntersectionObserver.instances.filter((observer) => !observer.disconnected);
  }
}

export function installBrowserFakes() {
  FakeIntersectionObserver.instances = [];
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  const writeText = vi.fn(async (_text: string) => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  window.localStorage.clear();
  entryCache.clear();
  return { writeText };
}

/**
 * Waits until a new list has all its cards: the first ones come at once, the
 * rest in steps after their paint, and all of them when that paint is longer
 * in coming than the fallback. A wait of that long without a new card is the end.
 */
export async function settleList() {
  for (let shown = -1; shown !== cards().length; ) {
    shown = cards().length;
    await act(async () => new Promise((resolve) => setTimeout(resolve, REST_OF_LIST_MS)));
  }
}

/** Renders the screen and waits until loading has settled, the whole first list included. */
export async function renderLoaded() {
  const view = render(<DictionaryPage />);
  await screen.findByText(/^[\d,]+ results$/);
  await settleList();
  return view;
}

export function cards(): HTMLButtonElement[] {
  return Array.from(document.querySelectorAll<HTMLButtonElement>(".result-card"));
}

export function cardWords(): string[] {
  return cards().map((card) => card.querySelector(".result-word")?.textContent ?? "");
}

export function selectedWord(): string | null | undefined {
  return document.querySelector(".result-card.selected .result-word")?.textContent;
}

export function paneTitle(): string | null | undefined {
  return document.querySelector(".definition-pane h2")?.textContent;
}

export function storedList(key: string): unknown {
  const text = window.localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
}
