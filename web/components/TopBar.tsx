import type { ChangeEvent, RefObject } from "react";
import { Icon } from "./Icon";
import { LANGUAGE_OPTIONS, isLanguageOptionId, type LanguageOptionId } from "@/lib/options";
import { searchPlaceholder } from "@/lib/screen-text";

export interface TopBarProps {
  searchQuery: string;
  filterLabel: string;
  searchLanguage: LanguageOptionId;
  searchInputRef: RefObject<HTMLInputElement | null>;
  onSearchChange: (text: string) => void;
  onClearSearch: () => void;
  onLanguageChange: (id: LanguageOptionId) => void;
}

/** The search box and the search-language select. */
export function TopBar(props: TopBarProps) {
  const chooseLanguage = (event: ChangeEvent<HTMLSelectElement>) => {
    // The select offers only option ids; anything else cannot come from it.
    if (isLanguageOptionId(event.target.value)) props.onLanguageChange(event.target.value);
  };
  return (
    <header className="topbar">
      <div className="search-box">
        <Icon name="search" size={21} />
        <input
          ref={props.searchInputRef}
          value={props.searchQuery}
          aria-label="Search dictionary"
          placeholder={searchPlaceholder(props.filterLabel)}
          onChange={(event) => props.onSearchChange(event.target.value)}
        />
        {props.searchQuery !== "" ? (
          <button className="clear-search" aria-label="Clear search" onClick={props.onClearSearch}>
            <Icon name="x" size={17} />
          </button>
        ) : (
          <kbd>⌘ K</kbd>
        )}
      </div>
      <label className="select-control">
        <span>Search language</span>
        <select value={props.searchLanguage} onChange={chooseLanguage}>
          {LANGUAGE_OPTIONS.map((option) => (
            <option key={option.id} value={option.id}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
    </header>
  );
}
