/**
 * The five values that outlive a run: saved words, recent words, chosen dictionary, colour theme and text size.
 *
 * They live in local storage, one key each, are read once when the page starts and written by the handler
 * that changes them, after the page's own state. A handler therefore reads:
 *
 *   const next = toggleSaved(savedIds, id);
 *   setSavedIds(next);            // the page's state first
 *   store.writeSavedIds(next);    // then the write
 *
 * Writes are guarded: a storage that refuses them (full, disabled) leaves the new value in memory for the
 * rest of the run and the stored value as it was, and the handler goes on with its remaining steps.
 */
import { isDictionaryOptionId, type DictionaryOptionId } from "./options";
import { DEFAULT_THEME_KEY, isThemeKey, type ThemeKey } from "./themes";

export const RECENT_LIMIT = 50;
export const TEXT_SIZE_MIN = 14;
export const TEXT_SIZE_MAX = 28;
export const TEXT_SIZE_DEFAULT = 16;
export const DEFAULT_DICTIONARY_FILTER: DictionaryOptionId = "all";

export interface StoredPreferences {
  /** Entry ids in the order of saving. */
  savedIds: string[];
  /** Entry ids, most recent first. */
  recentIds: string[];
  /** A dictionary option id, `all` included. */
  dictionaryFilter: DictionaryOptionId;
  themeKey: ThemeKey;
  /** Pixels, from 14 to 28, not necessarily whole. */
  textSize: number;
}

export const STORAGE_KEYS = {
  savedIds: "ostrel-dictionary-saved",
  recentIds: "ostrel-dictionary-recent",
  dictionaryFilter: "ostrel-dictionary-source",
  themeKey: "ostrel-dictionary-theme",
  textSize: "ostrel-dictionary-font-size",
} as const satisfies Record<keyof StoredPreferences, string>;

/** The values in force until something stored has been applied. */
export function defaultPreferences(): StoredPreferences {
  return {
    savedIds: [],
    recentIds: [],
    dictionaryFilter: DEFAULT_DICTIONARY_FILTER,
    themeKey: DEFAULT_THEME_KEY,
    textSize: TEXT_SIZE_DEFAULT,
  };
}

/** The part of Web Storage the page uses; `localStorage` satisfies it. */
export interface PreferenceStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/**
 * The page's local storage, reached only when a value is read or written: merely touching
 * `window.localStorage` throws where storage is disabled, and there is no window while the page is prerendered.
 */
export const pageStorage: PreferenceStorage = {
  getItem: (key) => window.localStorage.getItem(key),
  setItem: (key, value) => window.localStorage.setItem(key, value),
};

// ---------------------------------------------------------------------------------------------------------
// Pure rules

/**
 * A stored id list: the string elements of a JSON array, in order, repeats included; anything else
 * (missing, empty text, not JSON, not an array) is the empty list. Ids are not trimmed, checked or capped.
 */
export function parseIdList(text: string | null): string[] {
  let value: unknown;
  try {
    value = JSON.parse(text === null || text === "" ? "[]" : text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter((element): element is string => typeof element === "string");
}

/** How a list is stored: compact JSON. */
export function formatIdList(ids: readonly string[]): string {
  return JSON.stringify(ids);
}

/**
 * A stored size read the way the web platform turns text into a number: white space around it, a sign,
 * a fraction and an exponent, or 0x/0o/0b whole numbers; empty text (and a missing key) is 0; anything else NaN.
 */
export function parseTextSize(text: string | null): number {
  return text === null ? 0 : Number(text);
}

export function isAcceptedTextSize(size: number): boolean {
  return Number.isFinite(size) && size >= TEXT_SIZE_MIN && size <= TEXT_SIZE_MAX;
}

/** The shortest decimal text that reads back as the same number: 17, 14.5. */
export function formatTextSize(size: number): string {
  return String(size);
}

/** The raw texts of the three single-value keys as they were read; null where missing or unreadable. */
export interface StoredTexts {
  dictionaryFilter: string | null;
  themeKey: string | null;
  textSize: string | null;
}

/**
 * What the page applies at start: both lists as read (also when empty), and each single value only when it
 * passes its test exactly; a value that fails keeps its default and is left in storage untouched.
 */
export function acceptStoredPreferences(
  savedIds: string[],
  recentIds: string[],
  texts: StoredTexts,
): StoredPreferences {
  const accepted = defaultPreferences();
  accepted.savedIds = savedIds;
  accepted.recentIds = recentIds;
  if (isDictionaryOptionId(texts.dictionaryFilter)) accepted.dictionaryFilter = texts.dictionaryFilter;
  if (isThemeKey(texts.themeKey)) accepted.themeKey = texts.themeKey;
  const size = parseTextSize(texts.textSize);
  if (isAcceptedTextSize(size)) accepted.textSize = size;
  return accepted;
}

/** Removes every occurrence of a saved id, or adds an unsaved one at the end. */
export function toggleSaved(savedIds: readonly string[], id: string): string[] {
  return savedIds.includes(id) ? savedIds.filter((saved) => saved !== id) : [...savedIds, id];
}

/** Puts the id first, drops its other occurrences and keeps at most `RECENT_LIMIT` ids. */
export function recordRecent(recentIds: readonly string[], id: string): string[] {
  return [id, ...recentIds.filter((recent) => recent !== id)].slice(0, RECENT_LIMIT);
}

export type TextSizeStep = -1 | 1;

/** One step, clamped to the bounds; a fraction is carried along (15.5 → 14.5 → 14). */
export function stepTextSize(textSize: number, step: TextSizeStep): number {
  return Math.min(TEXT_SIZE_MAX, Math.max(TEXT_SIZE_MIN, textSize + step));
}

/** "−" is disabled at 14 or less, "+" at 28 or more. */
export function canStepTextSize(textSize: number, step: TextSizeStep): boolean {
  return step < 0 ? textSize > TEXT_SIZE_MIN : textSize < TEXT_SIZE_MAX;
}

// ---------------------------------------------------------------------------------------------------------
// Storage

type ReadOutcome = { readable: true; text: string | null } | { readable: false };

function readText(storage: PreferenceStorage, key: string): ReadOutcome {
  try {
    return { readable: true, text: storage.getItem(key) };
  } catch {
    return { readable: false };
  }
}

function writeText(storage: PreferenceStorage, key: string, text: string): boolean {
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

/** The list stored under a key; any failure, including a storage that refuses to be read, gives the empty list. */
export function readIdList(storage: PreferenceStorage, key: string): string[] {
  const outcome = readText(storage, key);
  return outcome.readable ? parseIdList(outcome.text) : [];
}

/**
 * Reads and writes the five keys for one page. Every write reports whether the storage took it.
 *
 * A list whose read was refused by the storage is never written for the rest of the store's life: the page
 * started from an empty list only because it could not see the stored one, and writing would replace the
 * user's whole list with the few ids of this run. A list that was read but did not parse is overwritten on
 * the next change, as any stored value that failed its test is.
 */
export interface PreferenceStore {
  /** Reads the five keys, one after another, and returns what the page applies. */
  read(): StoredPreferences;
  writeSavedIds(ids: readonly string[]): boolean;
  writeRecentIds(ids: readonly string[]): boolean;
  writeDictionaryFilter(id: DictionaryOptionId): boolean;
  writeThemeKey(key: ThemeKey): boolean;
  writeTextSize(size: number): boolean;
}

export function createPreferenceStore(storage: PreferenceStorage): PreferenceStore {
  const unreadableLists = new Set<string>();

  function readList(key: string): string[] {
    const outcome = readText(storage, key);
    if (!outcome.readable) {
      unreadableLists.add(key);
      return [];
    }
    unreadableLists.delete(key);
    return parseIdList(outcome.text);
  }

  function readSingle(key: string): string | null {
    const outcome = readText(storage, key);
    return outcome.readable ? outcome.text : null;
  }

  function writeList(key: string, ids: readonly string[]): boolean {
    if (unreadableLists.has(key)) return false;
    return writeText(storage, key, formatIdList(ids));
  }

  return {
    read() {
      const savedIds = readList(STORAGE_KEYS.savedIds);
      const recentIds = readList(STORAGE_KEYS.recentIds);
      const texts: StoredTexts = {
        dictionaryFilter: readSingle(STORAGE_KEYS.dictionaryFilter),
        themeKey: readSingle(STORAGE_KEYS.themeKey),
        textSize: readSingle(STORAGE_KEYS.textSize),
      };
      return acceptStoredPreferences(savedIds, recentIds, texts);
    },
    writeSavedIds: (ids) => writeList(STORAGE_KEYS.savedIds, ids),
    writeRecentIds: (ids) => writeList(STORAGE_KEYS.recentIds, ids),
    writeDictionaryFilter: (id) => writeText(storage, STORAGE_KEYS.dictionaryFilter, id),
    writeThemeKey: (key) => writeText(storage, STORAGE_KEYS.themeKey, key),
    writeTextSize: (size) => writeText(storage, STORAGE_KEYS.textSize, formatTextSize(size)),
  };
}

/**
 * The start-up read, for the screen's first effect: reads at once, then applies everything in one
 * microtask so the five values land in one render. Returns the effect's cleanup; after it, nothing is applied.
 *
 *   useEffect(() => loadStoredPreferences(store, (p) => { setSavedIds(p.savedIds); ... }), []);
 */
export function loadStoredPreferences(
  store: PreferenceStore,
  apply: (preferences: StoredPreferences) => void,
): () => void {
  const preferences = store.read();
  let takenDown = false;
  queueMicrotask(() => {
    if (!takenDown) apply(preferences);
  });
  return () => {
    takenDown = true;
  };
}
