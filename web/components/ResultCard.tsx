import { memo } from "react";
import { Icon } from "./Icon";
import { dictionaryLabel } from "@/lib/screen-text";
import { entrySummary, summarySegment } from "@/lib/summary";
import type { DictionaryEntry } from "@/lib/sources";

export interface ResultCardProps {
  entry: DictionaryEntry;
  selected: boolean;
  saved: boolean;
  onSelect: (entry: DictionaryEntry) => void;
}

/**
 * One result. Memoised: typing re-renders the page once for the search box
 * before the results follow, and the cards need not take part in that render.
 */
export const ResultCard = memo(function ResultCard({ entry, selected, saved, onSelect }: ResultCardProps) {
  const segment = summarySegment(entrySummary(entry));
  return (
    <button className={selected ? "result-card selected" : "result-card"} onClick={() => onSelect(entry)}>
      <span className="result-copy">
        <span className="result-word">{entry.headword}</span>
        <span className="result-meta">
          <em>{entry.partOfSpeech}</em>
          {segment !== undefined && ` ${segment}`}
        </span>
        <span className="result-source">{dictionaryLabel(entry.sourceId)}</span>
      </span>
      {saved && <Icon name="bookmark" size={16} />}
      <Icon name="chevron" size={17} />
    </button>
  );
});
