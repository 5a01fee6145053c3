import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { entryCache, loadAllSources, loadSourceFile, loadSources, type FetchFile, type LoadedDictionaries } from "@/lib/load";
import { DICTIONARY_SOURCES, type DictionarySource } from "@/lib/sources";

const FILES = DICTIONARY_SOURCES.map((source) => source.file);

/** Two small records per file; the loader only cares about their positions. */
const FIXTURE: Record<string, unknown[]> = Object.fromEntries(
  DICTIONARY_SOURCES.map((source) => [source.file, [{ word: `${source.id} one` }, { word: `${source.id} two` }]]),
);

function idsOf(sources: readonly DictionarySource[]): string[] {
  return sources.flatMap((source) => [`${source.id}-0`, `${source.id}-1`]);
}

const ALL_IDS = idsOf(DICTIONARY_SOURCES);

function fileOf(path: string): string {
  expect(path.startsWith("/assets/")).toBe(true);
  return path.slice("/assets/".length);
}

function jsonResponse(body: unknown, init?: ResponseInit): Response {
  return new Response(JSON.stringify(body), init);
}

type Answer = () => Promise<Response>;

/** Answers every file from the fixture at once, except those given their own answer. */
function fakeServer(answers: Record<string, Answer> = {}) {
  const requests: string[] = [];
  const fetchFile: FetchFile = (path) => {
    requests.push(path);
    const file = fileOf(path);
    const answer = answers[file] ?? (() => Promise.resolve(jsonResponse(FIXTURE[file])));
    return answer();
  };
  return { requests, fetchFile };
}

/** Holds every answer back until the test releases it, to control the order of arrival. */
function gatedServer() {
  const requests: string[] = [];
  const release = new Map<string, () => void>();
  const fetchFile: FetchFile = (path) => {
    requests.push(path);
    const file = fileOf(path);
    return new Promise((resolve) => release.set(file, () => resolve(jsonResponse(FIXTURE[file]))));
  };
  return { requests, release, fetchFile };
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

beforeEach(() => entryCache.clear());
afterEach(() => vi.unstubAllGlobals());

describe("loadAllSources", () => {
  it("starts all nine requests, in table order, before any has answered", async () => {
    const server = gatedServer();
    const loading = loadAllSources(server.fetchFile);
    expect(server.requests).toEqual(FILES.map((file) => `/assets/${file}`));
    for (const file of FILES) server.release.get(file)?.();
    expect((await loading).map((entry) => entry.id)).toEqual(ALL_IDS);
  });

  it.each([
    ["reverse", [...FILES].reverse()],
    ["interleaved", [4, 0, 8, 2, 6, 1, 7, 3, 5].map((i) => FILES[i])],
    ["largest files last", FILES.filter((f) => f !== "thesaurus.json" && f !== "cenglishtoostrel.json").concat("thesaurus.json", "cenglishtoostrel.json")],
  ])("joins the lists in table order whatever the arrival order (%s)", async (_name, arrival) => {
    const server = gatedServer();
    const loading = loadAllSources(server.fetchFile);
    for (const file of arrival) {
      server.release.get(file)?.();
      await settle();
    }
    expect((await loading).map((entry) => entry.id)).toEqual(ALL_IDS);
  });

  const failures: [string, Answer][] = [
    ["a network error", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["status 404 with a valid array", () => Promise.resolve(jsonResponse([{ word: "x" }], { status: 404 }))],
    ["status 500", () => Promise.resolve(jsonResponse([{ word: "x" }], { status: 500 }))],
    ["status 300", () => Promise.resolve(jsonResponse([{ word: "x" }], { status: 300 }))],
    [
      "the main document instead of JSON",
      () =>
        Promise.resolve(
          new Response("<!DOCTYPE html><html><body></body></html>", { headers: { "content-type": "text/html" } }),
        ),
    ],
    ["an empty body", () => Promise.resolve(new Response(""))],
    ["a JSON object", () => Promise.resolve(jsonResponse({ records: [{ word: "x" }] }))],
    ["JSON null", () => Promise.resolve(jsonResponse(null))],
    ["a JSON string", () => Promise.resolve(jsonResponse("[]"))],
    ["a null element", () => Promise.resolve(jsonResponse([{ word: "x" }, null, { word: "y" }]))],
  ];

  describe.each(failures)("a file answered with %s", (_name, answer) => {
    it.each([
      ["cenglishtoostrel.json", "english-sgaw"],
      ["thesaurus.json", "thesaurus"],
      ["zera.json", "governance"],
    ])("costs only its own dictionary (%s)", async (file, id) => {
      const server = fakeServer({ [file]: answer });
      const entries = await loadAllSources(server.fetchFile);
      expect(entries.map((entry) => entry.id)).toEqual(idsOf(DICTIONARY_SOURCES.filter((s) => s.id !== id)));
      expect(entryCache.has(file)).toBe(false);
      expect(entryCache.size).toBe(8);
    });
  });

  it("gives an empty list when every file fails", async () => {
    const server = fakeServer(Object.fromEntries(FILES.map((file) => [file, failures[0][1]])));
    expect(await loadAllSources(server.fetchFile)).toEqual([]);
    expect(entryCache.size).toBe(0);
  });
});

describe("loadSourceFile", () => {
  const thesaurus = DICTIONARY_SOURCES.find((source) => source.id === "thesaurus")!;

  it.each([
    ["status 404", jsonResponse([], { status: 404 }), "Could not load thesaurus.json"],
    ["a redirect status 302", jsonResponse([], { status: 302 }), "Could not load thesaurus.json"],
    ["a JSON object", jsonResponse({}), "thesaurus.json does not contain a JSON array"],
    ["a JSON number", jsonResponse(3), "thesaurus.json does not contain a JSON array"],
  ])("fails on %s with its text", async (_name, response, message) => {
    await expect(loadSourceFile(thesaurus, () => Promise.resolve(response))).rejects.toThrow(message);
  });

  it.each([200, 201, 203, 299])("takes any status in 200..299 (%s)", async (status) => {
    const entries = await loadSourceFile(thesaurus, () => Promise.resolve(jsonResponse([{ word: "a" }], { status })));
    expect(entries.map((entry) => entry.id)).toEqual(["thesaurus-0"]);
  });

  it("decodes the body as UTF-8 whatever the content type says", async () => {
    const word = "\u1000\u103C\u102D\u102F\u1038 kee";
    const response = new Response(new TextEncoder().encode(JSON.stringify([{ word }])), {
      headers: { "content-type": "text/html; charset=iso-8859-1" },
    });
    const [entry] = await loadSourceFile(thesaurus, () => Promise.resolve(response));
    expect(entry.headword).toBe(word);
  });

  it("reads elements that are not objects as records without members, one entry per element", async () => {
    const entries = await loadSourceFile(thesaurus, () => Promise.resolve(jsonResponse([7, "text", [], { word: "w" }, {}])));
    expect(entries.map((entry) => [entry.id, entry.headword])).toEqual([
      ["thesaurus-0", "Untitled"],
      ["thesaurus-1", "Untitled"],
      ["thesaurus-2", "Untitled"],
      ["thesaurus-3", "w"],
      ["thesaurus-4", "Untitled"],
    ]);
  });

  it("uses the page's fetch by default, with the file's path and nothing else", async () => {
    const pageFetch = vi.fn((..._args: unknown[]) => Promise.resolve(jsonResponse([{ word: "a" }])));
    vi.stubGlobal("fetch", pageFetch);
    await loadSourceFile(thesaurus);
    expect(pageFetch.mock.calls).toEqual([["/assets/thesaurus.json"]]);
  });
});

describe("building a file", () => {
  const west = DICTIONARY_SOURCES.find((source) => source.id === "west-pwo")!;

  it("is measured around the build itself, once per file", async () => {
    let now = 0;
    const measure = vi.fn();
    vi.stubGlobal("performance", { now: () => (now += 10), mark: () => {}, measure });
    await loadSourceFile(west, () => Promise.resolve(jsonResponse([{ word: "a" }, { word: "b" }])));
    expect(measure.mock.calls).toEqual([["ostrel:build:englishtopwo.json", { start: 10, end: 20 }]]);
  });

  it("fails the whole file on a null record after good ones", async () => {
    const records = [{ word: "a" }, { word: "b" }, null, { word: "c" }];
    await expect(loadSourceFile(west, () => Promise.resolve(jsonResponse(records)))).rejects.toThrow("null record at 2");
    expect(entryCache.has("englishtopwo.json")).toBe(false);
  });
});

describe("entryCache", () => {
  it("holds the very list handed out and answers later requests without fetching", async () => {
    const medical = DICTIONARY_SOURCES.find((source) => source.id === "medical")!;
    const server = fakeServer();
    const first = await loadSourceFile(medical, server.fetchFile);
    expect(entryCache.get("medical.json")).toBe(first);
    expect(await loadSourceFile(medical, server.fetchFile)).toBe(first);
    expect(server.requests).toEqual(["/assets/medical.json"]);
  });

  it("keeps a second run from fetching loaded files, and asks again for the failed one", async () => {
    const first = fakeServer({ "geo.json": () => Promise.resolve(new Response("not json")) });
    const before = await loadAllSources(first.fetchFile);
    const second = fakeServer();
    const after = await loadAllSources(second.fetchFile);
    expect(second.requests).toEqual(["/assets/geo.json"]);
    expect(after.map((entry) => entry.id)).toEqual(ALL_IDS);
    // Entries that came from the cache are the same objects as before.
    expect(after[0]).toBe(before[0]);
  });
});

describe("loadSources", () => {
  it("delivers once, after the last file, with the first entry as the selection", async () => {
    const server = gatedServer();
    const delivered: LoadedDictionaries[] = [];
    loadSources((loaded) => delivered.push(loaded), server.fetchFile);
    for (const file of FILES.slice(1)) server.release.get(file)?.();
    await settle();
    expect(delivered).toEqual([]);
    server.release.get(FILES[0])?.();
    await settle();
    expect(delivered).toHaveLength(1);
    expect(delivered[0].entries.map((entry) => entry.id)).toEqual(ALL_IDS);
    expect(delivered[0].selectedEntry?.id).toBe("english-sgaw-0");
  });

  it("marks each file's steps in order, then the joined entries before they are delivered", async () => {
    const marks: string[] = [];
    vi.stubGlobal("performance", { now: () => 0, mark: (name: string) => void marks.push(name) });
    const server = fakeServer({ "zera.json": () => Promise.resolve(new Response("<html>", { status: 200 })) });
    loadSources(() => marks.push("delivered"), server.fetchFile);
    await settle();
    const steps = (file: string) => marks.filter((name) => name.endsWith(`:${file}`));
    expect(steps("thesaurus.json")).toEqual(
      ["fetch", "response", "body", "parsed", "normalised"].map((step) => `ostrel:${step}:thesaurus.json`),
    );
    // A body that is not JSON is in hand but never parsed.
    expect(steps("zera.json")).toEqual(["ostrel:fetch:zera.json", "ostrel:response:zera.json", "ostrel:body:zera.json"]);
    expect(marks.slice(-2)).toEqual(["ostrel:entries-ready", "delivered"]);
  });

  it("selects sgaw-english-0 when the English–Sgaw file fails", async () => {
    const server = fakeServer({ "cenglishtoostrel.json": () => Promise.resolve(jsonResponse({})) });
    const delivered: LoadedDictionaries[] = [];
    loadSources((loaded) => delivered.push(loaded), server.fetchFile);
    await settle();
    expect(delivered[0].selectedEntry).toBe(delivered[0].entries[0]);
    expect(delivered[0].selectedEntry?.id).toBe("sgaw-english-0");
  });

  it("delivers no entries and no selection when every file fails", async () => {
    const delivered: LoadedDictionaries[] = [];
    loadSources((loaded) => delivered.push(loaded), () => Promise.reject(new TypeError("offline")));
    await settle();
    expect(delivered).toEqual([{ entries: [], selectedEntry: null }]);
  });

  it("delivers nothing after being cancelled, while completed files still enter the cache", async () => {
    const server = gatedServer();
    const delivered: LoadedDictionaries[] = [];
    const cancel = loadSources((loaded) => delivered.push(loaded), server.fetchFile);
    server.release.get("epod.json")?.();
    await settle();
    cancel();
    server.release.get("zera.json")?.();
    await settle();
    expect(delivered).toEqual([]);
    expect([...entryCache.keys()].sort()).toEqual(["epod.json", "zera.json"]);

    // A later set-up requests only the files that never completed.
    const next = fakeServer();
    loadSources((loaded) => delivered.push(loaded), next.fetchFile);
    await settle();
    expect(next.requests).toEqual(
      FILES.filter((file) => file !== "epod.json" && file !== "zera.json").map((file) => `/assets/${file}`),
    );
    expect(delivered).toHaveLength(1);
    expect(delivered[0].entries.map((entry) => entry.id)).toEqual(ALL_IDS);
  });
});

describe("the requests started with the page's script", () => {
  /** The loader evaluated afresh as in a page: with a document, and the page's fetch as `server` answers. */
  async function pageLoader(server: { fetchFile: FetchFile }) {
    vi.stubGlobal("document", {});
    vi.stubGlobal("fetch", (path: string) => server.fetchFile(path));
    vi.resetModules();
    return import("@/lib/load");
  }

  const deliveredBy = (load: typeof import("@/lib/load")) =>
    new Promise<LoadedDictionaries>((resolve) => load.loadSources(resolve));

  it("are all nine, made as the script is evaluated, and the first run takes them over without asking again", async () => {
    const server = gatedServer();
    const load = await pageLoader(server);
    expect(server.requests).toEqual(FILES.map((file) => `/assets/${file}`));
    const delivered = deliveredBy(load);
    for (const file of [...FILES].reverse()) server.release.get(file)?.();
    expect((await delivered).entries.map((entry) => entry.id)).toEqual(ALL_IDS);
    expect(server.requests).toHaveLength(9);
  });

  it("leave a failed file to be asked for again by a later run, and the files that loaded to the cache", async () => {
    const server = fakeServer({ "epod.json": () => Promise.resolve(new Response("", { status: 404 })) });
    const load = await pageLoader(server);
    const first = await deliveredBy(load);
    expect(first.entries.some((entry) => entry.sourceId === "east-pwo")).toBe(false);
    const again = fakeServer();
    vi.stubGlobal("fetch", again.fetchFile);
    expect((await deliveredBy(load)).entries.map((entry) => entry.id)).toEqual(ALL_IDS);
    expect(again.requests).toEqual(["/assets/epod.json"]);
  });

  it("are not taken by a run whose fetch is no longer the one they were made with", async () => {
    const load = await pageLoader(gatedServer());
    const own = fakeServer();
    vi.stubGlobal("fetch", own.fetchFile);
    expect((await deliveredBy(load)).entries.map((entry) => entry.id)).toEqual(ALL_IDS);
    expect(own.requests).toHaveLength(9);
  });
});
