import { memo, type RefObject, type UIEvent } from "react";
import { Icon } from "./Icon";
import { ResultCard } from "./ResultCard";
import { emptyState, loadMoreText, resultHeading, resultTotalText } from "@/lib/screen-text";
import type { ViewMode } from "@/lib/search";
import type { DictionaryEntry } from "@/lib/sources";

const SKELETON_CARDS = 7;

export interface ResultsPaneProps {
  loading: boolean;
  viewMode: ViewMode;
  filterLabel: string;
  resultCount: number;
  /** The visible results as far as they are rendered yet (the first cards come first). */
  visibleResults: readonly DictionaryEntry[];
  /** How many results are visible in all. */
  visibleCount: number;
  selectedId: string | undefined;
  savedIds: ReadonlySet<string>;
  listRef: RefObject<HTMLDivElement | null>;
  sentinelRef: RefObject<HTMLParagraphElement | null>;
  onListScroll: (event: UIEvent<HTMLDivElement>) => void;
  onSelect: (entry: DictionaryEntry) => void;
}

function Skeletons() {
  return Array.from({ length: SKELETON_CARDS }, (_, index) => (
    <div key={index} className="result-skeleton">
      <i />
      <span />
      <span />
    </div>
  ));
}

function EmptyList({ viewMode }: { viewMode: ViewMode }) {
  const state = emptyState(viewMode);
  return (
    <div className="empty-state">
      <Icon name={state.icon} size={28} />
      <h3>{state.title}</h3>
      <p>{state.text}</p>
    </div>
  );
}

/**
 * The heading with the total, then the list: skeletons while loading, cards,
 * or the empty state. The line that asks for more follows only the whole
 * visible list, never its first cards alone. Memoised: the render that shows
 * a keystroke in the search box leaves the list as it is.
 */
export const ResultsPane = memo(function ResultsPane(props: ResultsPaneProps) {
  const { loading, visibleResults, resultCount } = props;
  const heading = resultHeading(props.viewMode, props.filterLabel);
  let body;
  if (loading) body = <Skeletons />;
  else if (visibleResults.length > 0)
    body = visibleResults.map((entry) => (
      <ResultCard
        key={entry.id}
        entry={entry}
        selected={entry.id === props.selectedId}
        saved={props.savedIds.has(entry.id)}
        onSelect={props.onSelect}
      />
    ));
  else body = <EmptyList viewMode={props.viewMode} />;

  return (
    <div className="results-pane">
      <div className="results-head">
        <div>
          <p>{heading.kicker}</p>
          <h1>{heading.title}</h1>
        </div>
        <span className="result-total">{resultTotalText(loading, resultCount)}</span>
      </div>
      <div className="result-list" ref={props.listRef} onScroll={props.onListScroll}>
        {body}
        {!loading && resultCount > props.visibleCount && visibleResults.length === props.visibleCount && (
          <p className="result-limit" ref={props.sentinelRef}>
            {loadMoreText(props.visibleCount, resultCount)}
          </p>
        )}
      </div>
    </div>
  );
});
