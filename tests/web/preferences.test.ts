import { describe, expect, it } from "vitest";
import {
  RECENT_LIMIT,
  STORAGE_KEYS,
  TEXT_SIZE_DEFAULT,
  TEXT_SIZE_MAX,
  TEXT_SIZE_MIN,
  canStepTextSize,
  createPreferenceStore,
  defaultPreferences,
  loadStoredPreferences,
  parseIdList,
  readIdList,
  recordRecent,
  stepTextSize,
  toggleSaved,
  type PreferenceStorage,
  type StoredPreferences,
} from "@/lib/preferences";

/** An in-memory storage that can be told to refuse reads or writes, for every key or for some. */
class FakeStorage implements PreferenceStorage {
  readonly items = new Map<string, string>();
  readonly writes: [string, string][] = [];
  refuseReads: (key: string) => boolean = () => false;
  refuseWrites: (key: string) => boolean = () => false;

  constructor(initial: Record<string, string> = {}) {
    for (const [key, value] of Object.entries(initial)) this.items.set(key, value);
  }

  getItem(key: string): string | null {
    if (this.refuseReads(key)) throw new DOMException("The operation is insecure.", "SecurityError");
    return this.items.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (this.refuseWrites(key)) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.writes.push([key, value]);
    this.items.set(key, value);
  }
}

function readWith(initial: Record<string, string>): StoredPreferences {
  return createPreferenceStore(new FakeStorage(initial)).read();
}

describe("stored id lists", () => {
  it.each([
    ["missing", null, []],
    ["empty text", "", []],
    ["white space alone", "  ", []],
    ["not JSON", "english-sgaw-1", []],
    ["truncated JSON", '["geo-1","geo-2"', []],
    ["JSON null", "null", []],
    ["a JSON string", '"geo-1"', []],
    ["a JSON number", "5", []],
    ["a JSON object", '{"0":"geo-1","length":1}', []],
    ["an empty array", "[]", []],
    ["strings only", '["geo-1","medical-0"]', ["geo-1", "medical-0"]],
    [
      "strings mixed with other types",
      '[1,"geo-1",null,true,{"id":"x"},["geo-2"],"medical-0",2.5]',
      ["geo-1", "medical-0"],
    ],
    ["repeated ids, kept", '["geo-1","geo-1"]', ["geo-1", "geo-1"]],
    ["untrimmed and unknown ids, kept", '[" geo-1","no-such-id",""]', [" geo-1", "no-such-id", ""]],
    ["spaced JSON", ' [ "a" , "b" ] ', ["a", "b"]],
  ])("%s reads as %j", (_name, text, expected) => {
    expect(parseIdList(text)).toEqual(expected);
    const storage = new FakeStorage(text === null ? {} : { [STORAGE_KEYS.savedIds]: text });
    expect(readIdList(storage, STORAGE_KEYS.savedIds)).toEqual(expected);
  });

  it("takes a stored recent list of more than the limit in full", () => {
    const ids = Array.from({ length: 75 }, (_, i) => `thesaurus-${i}`);
    expect(readWith({ [STORAGE_KEYS.recentIds]: JSON.stringify(ids) }).recentIds).toEqual(ids);
  });

  it("reads an empty list from a storage that refuses to be read", () => {
    const storage = new FakeStorage({ [STORAGE_KEYS.savedIds]: '["geo-1"]' });
    storage.refuseReads = () => true;
    expect(readIdList(storage, STORAGE_KEYS.savedIds)).toEqual([]);
  });
});

describe("reading the stored preferences", () => {
  it("gives the defaults on a first run", () => {
    expect(readWith({})).toEqual({
      savedIds: [],
      recentIds: [],
      dictionaryFilter: "all",
      themeKey: "original",
      textSize: TEXT_SIZE_DEFAULT,
    });
  });

  it("takes valid stored values", () => {
    expect(
      readWith({
        [STORAGE_KEYS.savedIds]: '["geo-1"]',
        [STORAGE_KEYS.recentIds]: '["medical-2","geo-1"]',
        [STORAGE_KEYS.dictionaryFilter]: "thesaurus",
        [STORAGE_KEYS.themeKey]: "bold",
        [STORAGE_KEYS.textSize]: "21",
      }),
    ).toEqual({
      savedIds: ["geo-1"],
      recentIds: ["medical-2", "geo-1"],
      dictionaryFilter: "thesaurus",
      themeKey: "bold",
      textSize: 21,
    });
  });

  it.each([
    ["all", "all"],
    ["governance", "governance"],
    ["Thesaurus", "all"],
    [" thesaurus", "all"],
    ["thesaurus\n", "all"],
    ['"thesaurus"', "all"],
    ["", "all"],
    ["english", "all"],
  ])("stored dictionary %j gives %j", (text, expected) => {
    expect(readWith({ [STORAGE_KEYS.dictionaryFilter]: text }).dictionaryFilter).toBe(expected);
  });

  it.each([
    ["calm", "calm"],
    ["focus", "focus"],
    ["Bold", "original"],
    ["bold ", "original"],
    ["theme-bold", "original"],
    ["", "original"],
  ])("stored theme %j gives %j", (text, expected) => {
    expect(readWith({ [STORAGE_KEYS.themeKey]: text }).themeKey).toBe(expected);
  });

  it.each([
    ["14", 14],
    ["28", 28],
    ["15.5", 15.5],
    ["27.25", 27.25],
    [" 17 ", 17],
    ["\n\t18\r\n", 18],
    ["\u00a019\u3000", 19],
    ["+20", 20],
    ["20.", 20],
    ["2.2e1", 22],
    ["0x10", 16],
    ["0o21", 17],
    ["0b10010", 18],
    ["13", TEXT_SIZE_DEFAULT],
    ["29", TEXT_SIZE_DEFAULT],
    ["13.999", TEXT_SIZE_DEFAULT],
    ["28.001", TEXT_SIZE_DEFAULT],
    ["-20", TEXT_SIZE_DEFAULT],
    ["-0x10", TEXT_SIZE_DEFAULT],
    ["17px", TEXT_SIZE_DEFAULT],
    ["17 px", TEXT_SIZE_DEFAULT],
    ["1,7", TEXT_SIZE_DEFAULT],
    ["1_7", TEXT_SIZE_DEFAULT],
    ["0x", TEXT_SIZE_DEFAULT],
    ["Infinity", TEXT_SIZE_DEFAULT],
    ["-Infinity", TEXT_SIZE_DEFAULT],
    ["NaN", TEXT_SIZE_DEFAULT],
    ["", TEXT_SIZE_DEFAULT],
    ["   ", TEXT_SIZE_DEFAULT],
  ])("stored size %j gives %s", (text, expected) => {
    expect(readWith({ [STORAGE_KEYS.textSize]: text }).textSize).toBe(expected);
  });

  it("writes nothing back, even for values that failed their tests", () => {
    const storage = new FakeStorage({
      [STORAGE_KEYS.savedIds]: "oops",
      [STORAGE_KEYS.themeKey]: "Bold",
      [STORAGE_KEYS.textSize]: "40",
    });
    createPreferenceStore(storage).read();
    expect(storage.writes).toEqual([]);
    expect(storage.items.get(STORAGE_KEYS.themeKey)).toBe("Bold");
  });

  it("falls back per key when the storage refuses some reads", () => {
    const storage = new FakeStorage({
      [STORAGE_KEYS.savedIds]: '["geo-1"]',
      [STORAGE_KEYS.recentIds]: '["geo-2"]',
      [STORAGE_KEYS.dictionaryFilter]: "geo",
      [STORAGE_KEYS.themeKey]: "calm",
      [STORAGE_KEYS.textSize]: "20",
    });
    storage.refuseReads = (key) => key === STORAGE_KEYS.recentIds || key === STORAGE_KEYS.themeKey;
    expect(createPreferenceStore(storage).read()).toEqual({
      savedIds: ["geo-1"],
      recentIds: [],
      dictionaryFilter: "geo",
      themeKey: "original",
      textSize: 20,
    });
  });

  it("gives the defaults when every read is refused", () => {
    const storage = new FakeStorage({ [STORAGE_KEYS.themeKey]: "bold" });
    storage.refuseReads = () => true;
    expect(createPreferenceStore(storage).read()).toEqual(defaultPreferences());
  });
});

describe("loadStoredPreferences", () => {
  it("applies everything once, in one microtask after the read", async () => {
    const storage = new FakeStorage({ [STORAGE_KEYS.themeKey]: "paper", [STORAGE_KEYS.textSize]: "15.5" });
    const applied: StoredPreferences[] = [];
    loadStoredPreferences(createPreferenceStore(storage), (p) => applied.push(p));
    // The stored values were read at once: a change made now is not seen.
    storage.items.set(STORAGE_KEYS.themeKey, "focus");
    expect(applied).toEqual([]);
    await Promise.resolve();
    expect(applied).toHaveLength(1);
    expect(applied[0]).toMatchObject({ themeKey: "paper", textSize: 15.5 });
  });

  it("applies nothing once the page has been taken down", async () => {
    const applied: StoredPreferences[] = [];
    const takeDown = loadStoredPreferences(createPreferenceStore(new FakeStorage()), (p) =>
      applied.push(p),
    );
    takeDown();
    await Promise.resolve();
    await Promise.resolve();
    expect(applied).toEqual([]);
  });
});

describe("word list rules", () => {
  it.each([
    ["adds an unsaved id at the end", ["a", "b"], "c", ["a", "b", "c"]],
    ["removes a saved id", ["a", "b", "c"], "b", ["a", "c"]],
    ["removes every occurrence of a repeated id", ["a", "b", "a"], "a", ["b"]],
    ["saves into an empty list", [], "a", ["a"]],
  ])("toggleSaved %s", (_name, saved, id, expected) => {
    expect(toggleSaved(saved, id)).toEqual(expected);
  });

  it("moves a word removed and saved again to the end", () => {
    expect(toggleSaved(toggleSaved(["a", "b", "c"], "a"), "a")).toEqual(["b", "c", "a"]);
  });

  it.each([
    ["puts a new id first", ["a", "b"], "c", ["c", "a", "b"]],
    ["moves a known id to the front", ["a", "b", "c"], "c", ["c", "a", "b"]],
    ["leaves a list whose first id is clicked as it was", ["a", "b"], "a", ["a", "b"]],
    ["drops repeats of the clicked id", ["b", "a", "b"], "b", ["b", "a"]],
  ])("recordRecent %s", (_name, recent, id, expected) => {
    expect(recordRecent(recent, id)).toEqual(expected);
  });

  it("keeps the clicked id and the first 49 others of a long list", () => {
    const stored = Array.from({ length: 70 }, (_, i) => `geo-${i}`);
    const next = recordRecent(stored, "medical-1");
    expect(next).toHaveLength(RECENT_LIMIT);
    expect(next).toEqual(["medical-1", ...stored.slice(0, 49)]);
    const again = recordRecent(stored, "geo-60");
    expect(again).toEqual(["geo-60", ...stored.slice(0, 49)]);
  });

  it("does not change the list it was given", () => {
    const saved = ["a"];
    const recent = ["a", "b"];
    toggleSaved(saved, "b");
    recordRecent(recent, "b");
    expect([saved, recent]).toEqual([["a"], ["a", "b"]]);
  });
});

describe("text size steps", () => {
  it.each([
    [16, 1, 17],
    [16, -1, 15],
    [15.5, -1, 14.5],
    [14.5, -1, 14],
    [14, -1, 14],
    [27.5, 1, 28],
    [28, 1, 28],
  ] as const)("%s stepped by %s is %s", (size, step, expected) => {
    expect(stepTextSize(size, step)).toBe(expected);
  });

  it("reaches 28 from 16 in twelve presses of +, where + is disabled", () => {
    let size: number = TEXT_SIZE_DEFAULT;
    for (let press = 0; press < 12; press += 1) {
      expect(canStepTextSize(size, 1)).toBe(true);
      size = stepTextSize(size, 1);
    }
    expect(size).toBe(TEXT_SIZE_MAX);
    expect(canStepTextSize(size, 1)).toBe(false);
    expect(canStepTextSize(size, -1)).toBe(true);
  });

  it.each([
    [TEXT_SIZE_MIN, false, true],
    [14.5, true, true],
    [27.9, true, true],
    [TEXT_SIZE_MAX, true, false],
  ])("at %s: − enabled %s, + enabled %s", (size, minus, plus) => {
    expect([canStepTextSize(size, -1), canStepTextSize(size, 1)]).toEqual([minus, plus]);
  });
});

describe("writing", () => {
  it("writes each value in its stored form under its key", () => {
    const storage = new FakeStorage();
    const store = createPreferenceStore(storage);
    store.read();
    expect(store.writeSavedIds(["geo-1", "medical-0"])).toBe(true);
    expect(store.writeRecentIds([])).toBe(true);
    expect(store.writeDictionaryFilter("east-pwo")).toBe(true);
    expect(store.writeThemeKey("focus")).toBe(true);
    expect(store.writeTextSize(17)).toBe(true);
    expect(store.writeTextSize(14.5)).toBe(true);
    expect(storage.writes).toEqual([
      ["ostrel-dictionary-saved", '["geo-1","medical-0"]'],
      ["ostrel-dictionary-recent", "[]"],
      ["ostrel-dictionary-source", "east-pwo"],
      ["ostrel-dictionary-theme", "focus"],
      ["ostrel-dictionary-font-size", "17"],
      ["ostrel-dictionary-font-size", "14.5"],
    ]);
  });

  it("round-trips every value through the store", () => {
    const storage = new FakeStorage();
    const first = createPreferenceStore(storage);
    first.read();
    first.writeSavedIds(["b", "a"]);
    first.writeRecentIds(["a", "c"]);
    first.writeDictionaryFilter("political");
    first.writeThemeKey("quiet");
    first.writeTextSize(stepTextSize(stepTextSize(15.5, -1), -1));
    expect(createPreferenceStore(storage).read()).toEqual({
      savedIds: ["b", "a"],
      recentIds: ["a", "c"],
      dictionaryFilter: "political",
      themeKey: "quiet",
      textSize: 14,
    });
  });

  it("reports a refused write without throwing and keeps the stored value", () => {
    const storage = new FakeStorage({ [STORAGE_KEYS.savedIds]: '["geo-1"]', [STORAGE_KEYS.themeKey]: "calm" });
    storage.refuseWrites = () => true;
    const store = createPreferenceStore(storage);
    const preferences = store.read();
    const next = toggleSaved(preferences.savedIds, "geo-2");
    expect(store.writeSavedIds(next)).toBe(false);
    expect(store.writeRecentIds(["geo-2"])).toBe(false);
    expect(store.writeDictionaryFilter("geo")).toBe(false);
    expect(store.writeThemeKey("bold")).toBe(false);
    expect(store.writeTextSize(20)).toBe(false);
    expect(next).toEqual(["geo-1", "geo-2"]);
    expect(Object.fromEntries(storage.items)).toEqual({
      [STORAGE_KEYS.savedIds]: '["geo-1"]',
      [STORAGE_KEYS.themeKey]: "calm",
    });
  });

  it("never replaces a list that the storage refused to read", () => {
    const stored = '["geo-1","geo-2","geo-3"]';
    const storage = new FakeStorage({ [STORAGE_KEYS.savedIds]: stored, [STORAGE_KEYS.recentIds]: stored });
    storage.refuseReads = (key) => key === STORAGE_KEYS.savedIds;
    const store = createPreferenceStore(storage);
    const preferences = store.read();
    expect(preferences.savedIds).toEqual([]);
    // Reading works again later in the run, yet the page only knows this run's ids.
    storage.refuseReads = () => false;
    expect(store.writeSavedIds(toggleSaved(preferences.savedIds, "medical-9"))).toBe(false);
    expect(storage.items.get(STORAGE_KEYS.savedIds)).toBe(stored);
    // The list that was read is written as usual, and so are the single values.
    expect(store.writeRecentIds(recordRecent(preferences.recentIds, "medical-9"))).toBe(true);
    expect(store.writeThemeKey("bold")).toBe(true);
    expect(storage.items.get(STORAGE_KEYS.recentIds)).toBe('["medical-9","geo-1","geo-2","geo-3"]');
  });

  it("overwrites a stored list that was read but did not parse, on the next change", () => {
    const storage = new FakeStorage({ [STORAGE_KEYS.savedIds]: "{not json" });
    const store = createPreferenceStore(storage);
    const preferences = store.read();
    expect(store.writeSavedIds(toggleSaved(preferences.savedIds, "geo-1"))).toBe(true);
    expect(storage.items.get(STORAGE_KEYS.savedIds)).toBe('["geo-1"]');
  });
});
