import { memo, useRef } from "react";
import { Icon } from "./Icon";
import { ResultCard } from "./ResultCard";
import { useFirstCards } from "./useFirstCards";
import { useFocusHandover } from "./useFocusHandover";
import { useLoadMore } from "./useLoadMore";
import { emptyState, loadMoreText, resultHeading, resultTotalText } from "@/lib/screen-text";
import type { ViewMode } from "@/lib/search";
import type { DictionaryEntry } from "@/lib/sources";

const SKELETON_CARDS = 7;

export interface ResultsPaneProps {
  loading: boolean;
  viewMode: ViewMode;
  filterLabel: string;
  resultCount: number;
  /** The visible results: the first `visibleCount` of them. */
  visibleResults: readonly DictionaryEntry[];
  /** Names the list: a new key is a new list, whose first cards come first. */
  listKey: string;
  /** Whether a newer list is on its way, for which this one stops arriving. */
  newerListComing: boolean;
  selectedId: string | undefined;
  savedIds: ReadonlySet<string>;
  onSelect: (entry: DictionaryEntry) => void;
  /** Adds a page of results to the latest visible count. */
  onLoadMore: () => void;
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

interface CardsProps {
  cards: readonly DictionaryEntry[];
  selectedId: string | undefined;
  savedIds: ReadonlySet<string>;
  onSelect: (entry: DictionaryEntry) => void;
}

/** The cards rendered so far; memoised, so that a render of the pane for anything else leaves them alone. */
const Cards = memo(function Cards({ cards, selectedId, savedIds, onSelect }: CardsProps) {
  return cards.map((entry) => (
    <ResultCard
      key={entry.id}
      entry={entry}
      selected={entry.id === selectedId}
      saved={savedIds.has(entry.id)}
      onSelect={onSelect}
    />
  ));
});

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
 * or the empty state. A new list's first cards come first and its rest after
 * their paint, as do the cards of a page more; that state is held here, so
 * that the rest renders this pane alone and not the screen. The line that
 * asks for more stands below the height held for the rest, where it stays
 * once the list is whole, never right under the first cards alone. Memoised:
 * the render that shows a keystroke in the search box leaves the list as it
 * is.
 */
export const ResultsPane = memo(function ResultsPane(props: ResultsPaneProps) {
  const { loading, visibleResults, resultCount } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const sentinelRef = useRef<HTMLParagraphElement>(null);
  const shown = useFirstCards(visibleResults, listRef, props.listKey, props.newerListComing);
  const visibleCount = visibleResults.length;
  const onListScroll = useLoadMore(listRef, sentinelRef, resultCount, visibleCount, props.onLoadMore, shown.exact);
  const onListFocus = useFocusHandover(listRef, shown.cards);
  const heading = resultHeading(props.viewMode, props.filterLabel);
  let body;
  if (loading) body = <Skeletons />;
  else if (shown.cards.length > 0)
    body = <Cards cards={shown.cards} selectedId={props.selectedId} savedIds={props.savedIds} onSelect={props.onSelect} />;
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
      <div className="result-list" ref={listRef} onScroll={onListScroll} onFocus={onListFocus}>
        {body}
        {shown.restHeight > 0 && (
          <div aria-hidden="true" style={{ height: shown.restHeight - shown.restMargin, marginBottom: shown.restMargin }} />
        )}
        {!loading && resultCount > visibleCount && shown.exact && (
          <p className="result-limit" ref={sentinelRef}>
            {loadMoreText(visibleCount, resultCount)}
          </p>
        )}
      </div>
    </div>
  );
});
