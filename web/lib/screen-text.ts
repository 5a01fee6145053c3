/**
 * The screen's own texts that depend on its state: headings, counts,
 * placeholders and empty states. Kept apart from the components so the exact
 * wording can be checked without rendering anything.
 */
import { DICTIONARY_OPTIONS } from "./options";
import type { ViewMode } from "./search";

const ALL_DICTIONARIES = "All dictionaries";

/** The label of a dictionary option id; "All dictionaries" for an id outside the table. */
export function dictionaryLabel(id: string): string {
  return DICTIONARY_OPTIONS.find((option) => option.id === id)?.label ?? ALL_DICTIONARIES;
}

/** "Search " + the label in plain (locale-independent) lower case + "...". */
export function searchPlaceholder(filterLabel: string): string {
  return `Search ${filterLabel.toLowerCase()}...`;
}

/** A count with the digit grouping of the user's locale: 127,398 in English. */
export function formatCount(count: number): string {
  return count.toLocaleString();
}

/** The total above the list: "Loading…" until the data is in, then "N results" for every N, 0 and 1 included. */
export function resultTotalText(loading: boolean, resultCount: number): string {
  return loading ? "Loading\u2026" : `${formatCount(resultCount)} results`;
}

/** The sentinel line at the end of a list that holds more than is shown. */
export function loadMoreText(visibleCount: number, resultCount: number): string {
  return `Showing ${formatCount(visibleCount)} of ${formatCount(resultCount)} matches. Scroll for more.`;
}

export interface Heading {
  kicker: string;
  title: string;
}

export function resultHeading(view: ViewMode, filterLabel: string): Heading {
  switch (view) {
    case "browse":
      return { kicker: filterLabel, title: "Dictionary" };
    case "saved":
      return { kicker: "Your collection", title: "Saved words" };
    case "recent":
      return { kicker: "History", title: "Recently viewed" };
  }
}

export interface EmptyState {
  icon: "bookmark" | "search";
  title: string;
  text: string;
}

const TRY_ANOTHER = "Try another spelling, language, or dictionary.";

/** The empty list's texts depend on the view alone, not on why nothing is listed. */
export function emptyState(view: ViewMode): EmptyState {
  switch (view) {
    case "saved":
      return { icon: "bookmark", title: "No saved words yet", text: "Bookmark useful words and they\u2019ll stay here." };
    case "recent":
      return { icon: "search", title: "No recently viewed words", text: TRY_ANOTHER };
    case "browse":
      return { icon: "search", title: "No matching words", text: TRY_ANOTHER };
  }
}

export interface Placeholder {
  title: string;
  text: string;
}

/** The definition pane with nothing selected: an invitation while results are listed, otherwise a dead end. */
export function noSelectionText(hasVisibleResults: boolean): Placeholder {
  return hasVisibleResults
    ? { title: "Select a word", text: "Choose a result to see translations and definitions." }
    : { title: "Nothing to show", text: "Change your search or dictionary filter." };
}
