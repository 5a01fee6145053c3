import { Icon } from "./Icon";
import { Emblem } from "./Emblem";
import { TranslationRow } from "./TranslationRow";
import { dictionaryLabel, noSelectionText } from "@/lib/screen-text";
import type { DictionaryEntry, EntryFields } from "@/lib/sources";

export interface DefinitionPaneProps {
  selectedEntry: DictionaryEntry | null;
  saved: boolean;
  copied: boolean;
  mobileDefinitionOpen: boolean;
  hasVisibleResults: boolean;
  onCopy: (entry: DictionaryEntry) => void;
  onToggleSaved: (entry: DictionaryEntry) => void;
  onBack: () => void;
}

type RowField = keyof Pick<
  EntryFields,
  "english" | "burmese" | "sgaw" | "westPwo" | "eastPwo" | "definition" | "englishDefinition"
>;

const ROWS: readonly { field: RowField; label: string; featured: boolean }[] = [
  { field: "english", label: "English", featured: false },
  { field: "burmese", label: "Burmese", featured: false },
  { field: "sgaw", label: "Sgaw Ostrel", featured: true },
  { field: "westPwo", label: "West Pwo Ostrel", featured: true },
  { field: "eastPwo", label: "East Pwo Ostrel", featured: true },
  { field: "definition", label: "Ostrel Meaning", featured: false },
  { field: "englishDefinition", label: "English Meaning", featured: false },
];

function NoSelection({ hasVisibleResults }: { hasVisibleResults: boolean }) {
  const text = noSelectionText(hasVisibleResults);
  return (
    <div className="no-selection">
      <Emblem size={76} />
      <h2>{text.title}</h2>
      <p>{text.text}</p>
    </div>
  );
}

function EntryView({ entry, saved, copied, onCopy, onToggleSaved, onBack }: DefinitionPaneProps & { entry: DictionaryEntry }) {
  const hasExample = entry.example !== undefined || entry.exampleTranslation !== undefined;
  return (
    <>
      <div className="definition-topline">
        <button className="mobile-back" onClick={onBack}>
          <Icon name="back" size={20} />
          Results
        </button>
        <div className="definition-actions">
          <button className="save-button" onClick={() => onCopy(entry)}>
            <Icon name="copy" size={17} />
            {copied ? "Copied" : "Copy"}
          </button>
          <button className={saved ? "save-button saved" : "save-button"} onClick={() => onToggleSaved(entry)}>
            <Icon name="bookmark" size={18} />
            {saved ? "Saved" : "Save word"}
          </button>
        </div>
      </div>
      <div className="word-title">
        <div>
          <h2>{entry.headword}</h2>
          <p>
            <i>{entry.partOfSpeech}</i>
            {entry.pronunciation !== undefined && <span>{` / ${entry.pronunciation} /`}</span>}
          </p>
        </div>
      </div>
      <div className="dictionary-badge">{dictionaryLabel(entry.sourceId)}</div>
      <div className="divider" />
      <div className="translations">
        {ROWS.map(({ field, label, featured }) => {
          const value = entry[field];
          return value === undefined ? null : <TranslationRow key={field} label={label} value={value} featured={featured} />;
        })}
      </div>
      {hasExample && (
        <section className="example">
          <p>Example</p>
          {entry.example !== undefined && <blockquote>{entry.example}</blockquote>}
          {entry.exampleTranslation !== undefined && <span>{entry.exampleTranslation}</span>}
        </section>
      )}
      <footer className="source">
        <p>Source</p>
        <span>{entry.source}</span>
      </footer>
    </>
  );
}

/** The selected entry in full with Copy and Save word, or a placeholder when nothing is selected. */
export function DefinitionPane(props: DefinitionPaneProps) {
  const entry = props.selectedEntry;
  const open = entry !== null && props.mobileDefinitionOpen;
  return (
    <article className={open ? "definition-pane definition-open" : "definition-pane"}>
      {entry !== null ? <EntryView {...props} entry={entry} /> : <NoSelection hasVisibleResults={props.hasVisibleResults} />}
    </article>
  );
}
