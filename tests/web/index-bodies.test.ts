import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { joinBodies, LOCALE_PROBE, takeBody, type BuiltFiles, type JoinedFile } from "@/lib/index-bodies";
import { entryCache, loadSources, type FetchFile, type LoadedDictionaries } from "@/lib/load";
import { prepareSearchInSlices } from "@/lib/search";
import { collatedOrder, foldedTexts, searchIndex } from "@/lib/search-index";
import { DICTIONARY_SOURCES, type DictionaryEntry } from "@/lib/sources";
import { stubDefaultLowerCaseLocale } from "./locale-stub";

/*
 * The index made from the files' bodies (the worker's way) against the one
 * this thread makes from the loaded entries: the same texts, the same order.
 */

const stems = ["water", "Water", "w\u00E1ter", "cafe", "caf\u00E9", "\u1011\u1036", "\u1065\u103A\u1037", "Ab", "ab", "IJ", "I\u0307", "\u0130stanbul", " ", "a\u200B"];

/** Records in each file's own member names, with repeated, plain, Myanmar and locale-sensitive words. */
function records(file: string, size: number): unknown[] {
  return Array.from({ length: size }, (_, i) => {
    const word = `${stems[i % stems.length]}${i % 4 === 0 ? "" : String.fromCharCode(97 + (i % 19))}`;
    const meaning = `M${i % 5} ${stems[(i * 7) % stems.length]}`;
    if (file === "epod.json") return { English: word, Ostrel: meaning, Burmese: i % 3 ? "\u1000\u103A" : null };
    if (i % 17 === 5) return i % 2 ? 42 : "not an object";
    return { word, meaning, mm_word: meaning, myanmar: word, English: word, word_english: meaning, const: i };
  });
}

const BODIES: Record<string, string> = Object.fromEntries(
  DICTIONARY_SOURCES.map((source, s) => [source.file, JSON.stringify(records(source.file, 40 + s * 13), null, 1).replace(/\n/g, "\r\n")]),
);
// A leading byte-order mark is dropped by both readings.
BODIES["geo.json"] = `\uFEFF${BODIES["geo.json"]}`;

const bytesOf = (text: string): ArrayBuffer => new TextEncoder().encode(text).buffer as ArrayBuffer;

const serve = (bodies: Record<string, string | number>): FetchFile => (path) => {
  const body = bodies[path.slice("/assets/".length)];
  return Promise.resolve(typeof body === "number" ? new Response("[]", { status: body }) : new Response(body));
};

/**
 * A worker in this thread: the real worker script, evaluated with a scope of
 * its own; messages go both ways on later turns, as between threads.
 */
class InThreadWorker {
  static made: InThreadWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  readonly received: unknown[] = [];
  terminated = false;
  closed = false;
  private readonly scope: { onmessage: ((event: { data: unknown }) => void) | null; postMessage: (data: unknown) => void; close: () => void };
  private readonly ready: Promise<void>;

  constructor(readonly script: string) {
    InThreadWorker.made.push(this);
    this.scope = {
      onmessage: null,
        postMessage: (data) => setTimeout(() => !this.terminated && this.onmessage?.({ data } as MessageEvent)),
      // What the worker posted before it closed still arrives.
      close: () => {
        this.closed = true;
      },
    };
    vi.stubGlobal("self", this.scope);
    vi.resetModules();
    this.ready = import("@/lib/index-worker").then(() => undefined);
  }

  postMessage(data: unknown): void {
    this.received.push(data);
    void this.ready.then(() => setTimeout(() => !this.terminated && !this.closed && this.scope.onmessage?.({ data })));
  }

  terminate(): void {
    this.terminated = true;
  }
}

const settle = (turns = 1) => new Promise<void>((resolve) => setTimeout(resolve, turns));

async function until(done: () => boolean): Promise<void> {
  for (let k = 0; k < 200 && !done(); k++) await settle();
}

/** The entries loaded as the page loads them, and the index this thread makes of them. */
async function pageIndex(bodies: Record<string, string | number>) {
  const loaded = await new Promise<LoadedDictionaries>((resolve) => loadSources(resolve, serve(bodies), () => undefined));
  const index = searchIndex(loaded.entries.slice());
  return { entries: loaded.entries, texts: foldedTexts(index), collated: collatedOrder(index) };
}

function joinedFiles(entries: readonly DictionaryEntry[]): JoinedFile[] {
  return DICTIONARY_SOURCES.map((source) => ({ file: source.file, count: entries.filter((entry) => entry.sourceId === source.id).length })).filter(
    ({ count }) => count > 0,
  );
}

function builtFrom(bodies: Record<string, string | number>): BuiltFiles {
  const built: BuiltFiles = new Map();
  for (const [file, body] of Object.entries(bodies)) if (typeof body === "string") takeBody(built, file, bytesOf(body));
  return built;
}

const locale = new Intl.Collator().resolvedOptions().locale;

beforeEach(() => {
  entryCache.clear();
  InThreadWorker.made = [];
});
afterEach(() => vi.unstubAllGlobals());

describe("the index made from the bodies", () => {
  const failing: [string, Record<string, string | number>][] = [
    ["every file", BODIES],
    ["a file that is not JSON, one that holds a null, one that is no array, one answered 404", {
      ...BODIES,
      "epod.json": "<!DOCTYPE html>",
      "medical.json": BODIES["medical.json"].replace(/^\[/, "[null,"),
      "zera.json": "{}",
      "thesaurus.json": 404,
    }],
  ];

  it.each(failing)("is this thread's index, texts and collation order (%s)", async (_name, bodies) => {
    const page = await pageIndex(bodies);
    const made = joinBodies(builtFrom(bodies), { files: joinedFiles(page.entries), locale, lowered: LOCALE_PROBE.toLocaleLowerCase() });
    expect(made?.texts).toEqual(page.texts);
    expect(made?.collated).toEqual(page.collated);
  });

  it("folds as the page does under a default locale whose lower case differs", async () => {
    const restore = stubDefaultLowerCaseLocale("tr");
    try {
      const page = await pageIndex(BODIES);
      const made = joinBodies(builtFrom(BODIES), { files: joinedFiles(page.entries), locale, lowered: LOCALE_PROBE.toLocaleLowerCase() });
      expect(made?.texts).toEqual(page.texts);
    } finally {
      restore();
    }
  });

  it.each<[string, (files: JoinedFile[]) => JoinedFile[], string?]>([
    ["a file of the list was not built", (files) => [...files, { file: "nowhere.json", count: 1 }]],
    ["a file has another count", (files) => files.map((f, i) => (i === 2 ? { ...f, count: f.count + 1 } : f))],
    ["the page lowers otherwise", (files) => files, LOCALE_PROBE.toLocaleLowerCase("tr")],
  ])("is not made when %s", async (_name, change, lowered = LOCALE_PROBE.toLocaleLowerCase()) => {
    const page = await pageIndex(BODIES);
    expect(joinBodies(builtFrom(BODIES), { files: change(joinedFiles(page.entries)), locale, lowered })).toBeUndefined();
  });
});

describe("the preparation, with the bodies handed to a worker while loading", () => {
  /** Loads with the in-thread worker, then prepares, running every turn until the index is complete. */
  async function loadAndPrepare(fetchFile: FetchFile) {
    vi.stubGlobal("Worker", InThreadWorker);
    const loaded = await new Promise<LoadedDictionaries>((resolve) => loadSources(resolve, fetchFile));
    const { entries } = loaded;
    prepareSearchInSlices(entries, (run) => void setTimeout(run), 0, true);
    const index = searchIndex(entries);
    await until(() => index.collated !== undefined && index.texts !== undefined);
    await settle(5);
    return { entries, index };
  }

  const sentEntries = (worker: InThreadWorker) => worker.received.filter((m) => typeof m === "object" && m !== null && "text" in m).length;

  it("takes the worker's index, with no entries handed over, and ends the worker", async () => {
    const { index } = await loadAndPrepare(serve(BODIES));
    const page = await pageIndex(BODIES);
    expect(index.texts).toEqual(page.texts);
    expect(index.collated).toEqual(page.collated);
    expect(InThreadWorker.made).toHaveLength(1);
    const [worker] = InThreadWorker.made;
    expect(worker.received.filter((m) => typeof m === "object" && m !== null && "body" in m)).toHaveLength(9);
    expect(sentEntries(worker)).toBe(0);
    expect(worker.terminated || worker.closed).toBe(true);
  });

  it("hands the entries over instead when some files came from the cache", async () => {
    const fetchFile = serve(BODIES);
    await new Promise<LoadedDictionaries>((resolve) => loadSources(resolve, fetchFile, () => undefined));
    for (const file of ["epod.json", "zera.json"]) entryCache.delete(file);
    const { index } = await loadAndPrepare(fetchFile);
    const page = await pageIndex(BODIES);
    expect(index.texts).toEqual(page.texts);
    expect(index.collated).toEqual(page.collated);
    const [fromBodies, fromEntries] = InThreadWorker.made;
    expect(fromBodies.terminated || fromBodies.closed).toBe(true);
    expect(sentEntries(fromBodies)).toBe(0);
    expect(sentEntries(fromEntries)).toBeGreaterThan(0);
  });
});
