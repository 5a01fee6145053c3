import { Icon, type IconName } from "./Icon";
import { Emblem } from "./Emblem";
import { DICTIONARY_OPTIONS, type DictionaryOptionId } from "@/lib/options";
import type { ViewMode } from "@/lib/search";

export interface SidebarProps {
  drawerOpen: boolean;
  viewMode: ViewMode;
  savedCount: number;
  dictionaryFilter: DictionaryOptionId;
  onCloseDrawer: () => void;
  onChooseView: (view: ViewMode) => void;
  onChooseDictionary: (id: DictionaryOptionId) => void;
  onOpenSettings: () => void;
  onOpenAbout: () => void;
}

const LIBRARY: readonly { view: ViewMode; icon: IconName; label: string }[] = [
  { view: "browse", icon: "book", label: "Browse dictionary" },
  { view: "saved", icon: "bookmark", label: "Saved words " },
  { view: "recent", icon: "clock", label: "Recent" },
];

function activeClass(base: string, active: boolean): string {
  return active ? `${base} active` : base;
}

/** Brand, library views, dictionary choice and the footer; on narrow screens the same element is the drawer. */
export function Sidebar(props: SidebarProps) {
  const { viewMode, dictionaryFilter } = props;
  return (
    <aside className={props.drawerOpen ? "sidebar sidebar-open" : "sidebar"}>
      <div className="brand">
        <Emblem size={56} alt="The Ostrel Dictionary" preload />
        <div>
          <strong>The Ostrel</strong>
          <span>Dictionary</span>
        </div>
      </div>
      <button className="sidebar-close" aria-label="Close navigation" onClick={props.onCloseDrawer}>
        <Icon name="x" />
      </button>
      <nav aria-label="Main navigation">
        <p className="nav-label">Library</p>
        {LIBRARY.map(({ view, icon, label }) => (
          <button key={view} className={activeClass("nav-item", view === viewMode)} onClick={() => props.onChooseView(view)}>
            <Icon name={icon} />
            {label}
            {view === "saved" && <span className="nav-count">{String(props.savedCount)}</span>}
          </button>
        ))}
        <p className="nav-label dictionary-label">Dictionary</p>
        <div className="dictionary-nav">
          {DICTIONARY_OPTIONS.map((option) => (
            <button
              key={option.id}
              className={activeClass("dictionary-nav-item", option.id === dictionaryFilter)}
              onClick={() => props.onChooseDictionary(option.id)}
            >
              {option.label}
            </button>
          ))}
        </div>
      </nav>
      <div className="sidebar-footer">
        <button onClick={props.onOpenSettings}>
          <Icon name="settings" />
          Reading settings
        </button>
        <button onClick={props.onOpenAbout}>
          <Icon name="info" />
          About the dictionary
        </button>
        <p>
          {"Offline desktop edition "}
          <span>•</span>
          {" v1.7.0"}
        </p>
      </div>
    </aside>
  );
}
