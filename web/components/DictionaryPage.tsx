"use client";

import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { Icon } from "./Icon";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { ResultsPane } from "./ResultsPane";
import { DefinitionPane } from "./DefinitionPane";
import { ReadingSettings } from "./ReadingSettings";
import { AboutBox } from "./AboutBox";
import { useWarmSearch } from "./useWarmSearch";
import { COPIED_FLAG_MS, entryCopyText } from "@/lib/copy-text";
import { foldText } from "@/lib/fold";
import { loadSources } from "@/lib/load";
import { afterNextPaint } from "@/lib/after-paint";
import { markMoment } from "@/lib/marks";
import { type DictionaryOptionId, type LanguageOptionId } from "@/lib/options";
import {
  TEXT_SIZE_DEFAULT,
  createPreferenceStore,
  loadStoredPreferences,
  pageStorage,
  recordRecent,
  stepTextSize,
  toggleSaved,
  type TextSizeStep,
} from "@/lib/preferences";
import { dictionaryLabel } from "@/lib/screen-text";
import {
  RESULT_PAGE_SIZE,
  growVisibleCount,
  prepareSearchInSlices,
  searchResults,
  type ViewMode,
} from "@/lib/search";
import { selectionToSync } from "@/lib/selection";
import type { DictionaryEntry } from "@/lib/sources";
import { DEFAULT_THEME_KEY, rootStyle, themeByKey, themeClassName, type ThemeKey } from "@/lib/themes";

/**
 * The whole screen. Its first render uses only the initial state and reads
 * nothing from storage or the network, so it is exactly the markup that the
 * build renders into the document as the first paint.
 */
export default function DictionaryPage() {
  const [store] = useState(() => createPreferenceStore(pageStorage));

  const [searchQuery, setSearchQuery] = useState("");
  const [entries, setEntries] = useState<readonly DictionaryEntry[]>([]);
  const [selectedEntry, setSelectedEntry] = useState<DictionaryEntry | null>(null);
  const [loading, setLoading] = useState(true);
  const [savedIds, setSavedIds] = useState<readonly string[]>([]);
  const [viewMode, setViewMode] = useState<ViewMode>("browse");
  const [recentIds, setRecentIds] = useState<readonly string[]>([]);
  const [dictionaryFilter, setDictionaryFilter] = useState<DictionaryOptionId>("all");
  const [searchLanguage, setSearchLanguage] = useState<LanguageOptionId>("all");
  const [themeKey, setThemeKey] = useState<ThemeKey>(DEFAULT_THEME_KEY);
  const [textSize, setTextSize] = useState(TEXT_SIZE_DEFAULT);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const [mobileDefinitionOpen, setMobileDefinitionOpen] = useState(false);
  const [visibleCount, setVisibleCount] = useState(RESULT_PAGE_SIZE);

  const searchInputRef = useRef<HTMLInputElement>(null);
  // The latest recent list, kept beside the state so that the card click
  // handler can stay the same function across renders (the cards are memoised).
  const recentIdsRef = useRef<readonly string[]>([]);

  // The fold comes first, so a change that folds to the same text (a blank at
  // the end, a change of case) does not even defer a new search.
  const foldedQuery = foldText(searchQuery);
  const deferredQuery = useDeferredValue(foldedQuery);
  const results = useMemo(
    () => searchResults({ entries, dictionaryFilter, viewMode, savedIds, recentIds, searchLanguage, deferredQuery }),
    [deferredQuery, dictionaryFilter, entries, searchLanguage, recentIds, savedIds, viewMode],
  );
  const resultCount = results.count;
  const visibleResults = useMemo(() => results.take(visibleCount), [results, visibleCount]);
  // syncSelection, in the render that makes the list: the selection passes
  // to the first visible result (or to none) before anything is committed,
  // so a new list and its selection are painted together.
  const selectionNeeded = selectionToSync(visibleResults, selectedEntry);
  if (selectionNeeded !== undefined) setSelectedEntry(selectionNeeded);
  // What makes a new list, whose first cards are painted first: the end of
  // loading too.
  const listKey = [loading ? "loading" : "loaded", deferredQuery, dictionaryFilter, searchLanguage, viewMode].join("\u0000");
  // A query typed whose list has not been rendered yet: the list in hand
  // takes no further steps meanwhile, since a step would be rendered before
  // the deferred list of the query and so hold it back.
  const newerListComing = foldedQuery !== deferredQuery;
  useWarmSearch(entries, loading);
  const savedSet = useMemo(() => new Set(savedIds), [savedIds]);
  const filterLabel = dictionaryLabel(dictionaryFilter);

  // 1. The stored preferences, applied together one microtask after they are read.
  useEffect(
    () =>
      loadStoredPreferences(store, (stored) => {
        setSavedIds(stored.savedIds);
        recentIdsRef.current = stored.recentIds;
        setRecentIds(stored.recentIds);
        setDictionaryFilter(stored.dictionaryFilter);
        setThemeKey(stored.themeKey);
        setTextSize(stored.textSize);
      }),
    [store],
  );

  // 2. Ctrl/Meta+K focuses the search box; Escape closes the dialogs and the drawer.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // Some engines send key events without a key value (form autofill does); they are no shortcut.
      const key: unknown = event.key;
      if (typeof key !== "string") return;
      if ((event.metaKey || event.ctrlKey) && key.toLowerCase() === "k") {
        event.preventDefault();
        searchInputRef.current?.focus();
      }
      if (key === "Escape") {
        setAboutOpen(false);
        setSettingsOpen(false);
        setDrawerOpen(false);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  // 3. The nine dictionaries; the entries, the first of them as the selection
  // and the end of loading arrive in one update.
  useEffect(
    () =>
      loadSources((loaded) => {
        setEntries(loaded.entries);
        setSelectedEntry(loaded.selectedEntry);
        setLoading(false);
      }),
    [],
  );

  // 3a. Once the first results are on screen, the search builds its index in
  // short slices (the collation order in a worker), so that neither that
  // first list nor a keystroke waits for it: a query meanwhile is answered
  // without it.
  const resultsShown = useRef(false);
  useEffect(() => {
    if (loading) return;
    if (!resultsShown.current) {
      resultsShown.current = true;
      markMoment("results-committed");
    }
    return afterNextPaint(() => {
      markMoment("results-painted");
      return prepareSearchInSlices(entries);
    });
  }, [loading, entries]);

  // 5. A page more, asked for by the list's load-more observer and scroll handler.
  const loadMore = useCallback(() => {
    setVisibleCount((count) => (count < resultCount ? growVisibleCount(count, resultCount) : count));
  }, [resultCount]);

  const resetPaging = () => setVisibleCount(RESULT_PAGE_SIZE);

  const chooseView = (view: ViewMode) => {
    setViewMode(view);
    resetPaging();
    setDrawerOpen(false);
  };

  const chooseDictionary = (id: DictionaryOptionId) => {
    setDictionaryFilter(id);
    resetPaging();
    store.writeDictionaryFilter(id);
    setDrawerOpen(false);
    setMobileDefinitionOpen(false);
  };

  const selectResult = useCallback(
    (entry: DictionaryEntry) => {
      setSelectedEntry(entry);
      setCopied(false);
      setMobileDefinitionOpen(true);
      const next = recordRecent(recentIdsRef.current, entry.id);
      recentIdsRef.current = next;
      setRecentIds(next);
      store.writeRecentIds(next);
    },
    [store],
  );

  const copyEntry = async (entry: DictionaryEntry) => {
    const text = entryCopyText(entry);
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Refused, or no clipboard at all: only the indication is withdrawn.
      setCopied(false);
      return;
    }
    setCopied(true);
    // Never cancelled: the first timer to run out clears the flag.
    window.setTimeout(() => setCopied(false), COPIED_FLAG_MS);
  };

  const toggleSavedEntry = (entry: DictionaryEntry) => {
    const next = toggleSaved(savedIds, entry.id);
    setSavedIds(next);
    store.writeSavedIds(next);
  };

  const changeTextSize = (step: TextSizeStep) => {
    const next = stepTextSize(textSize, step);
    setTextSize(next);
    store.writeTextSize(next);
  };

  const chooseTheme = (key: ThemeKey) => {
    setThemeKey(key);
    store.writeThemeKey(key);
  };

  return (
    <main className={`app-shell ${themeClassName(themeKey)}`} style={rootStyle(themeByKey(themeKey), textSize)}>
      <button className="mobile-menu" aria-label="Open navigation" onClick={() => setDrawerOpen(true)}>
        <Icon name="menu" />
      </button>
      <Sidebar
        drawerOpen={drawerOpen}
        viewMode={viewMode}
        savedCount={savedIds.length}
        dictionaryFilter={dictionaryFilter}
        onCloseDrawer={() => setDrawerOpen(false)}
        onChooseView={chooseView}
        onChooseDictionary={chooseDictionary}
        onOpenSettings={() => setSettingsOpen(true)}
        onOpenAbout={() => setAboutOpen(true)}
      />
      {drawerOpen && <button className="scrim" aria-label="Close navigation" onClick={() => setDrawerOpen(false)} />}
      <section className="workspace">
        <TopBar
          searchQuery={searchQuery}
          filterLabel={filterLabel}
          searchLanguage={searchLanguage}
          searchInputRef={searchInputRef}
          onSearchChange={(text) => {
            setSearchQuery(text);
            resetPaging();
          }}
          onClearSearch={() => {
            setSearchQuery("");
            resetPaging();
          }}
          onLanguageChange={(id) => {
            setSearchLanguage(id);
            resetPaging();
          }}
        />
        <div className="content">
          <ResultsPane
            loading={loading}
            viewMode={viewMode}
            filterLabel={filterLabel}
            resultCount={resultCount}
            visibleResults={visibleResults}
            listKey={listKey}
            newerListComing={newerListComing}
            selectedId={selectedEntry?.id}
            savedIds={savedSet}
            onSelect={selectResult}
            onLoadMore={loadMore}
          />
          <DefinitionPane
            selectedEntry={selectedEntry}
            saved={selectedEntry !== null && savedSet.has(selectedEntry.id)}
            copied={copied}
            mobileDefinitionOpen={mobileDefinitionOpen}
            hasVisibleResults={visibleResults.length > 0}
            onCopy={(entry) => void copyEntry(entry)}
            onToggleSaved={toggleSavedEntry}
            onBack={() => setMobileDefinitionOpen(false)}
          />
        </div>
      </section>
      {settingsOpen && (
        <ReadingSettings
          textSize={textSize}
          themeKey={themeKey}
          onStepTextSize={changeTextSize}
          onChooseTheme={chooseTheme}
          onClose={() => setSettingsOpen(false)}
        />
      )}
      {aboutOpen && <AboutBox onClose={() => setAboutOpen(false)} />}
    </main>
  );
}
