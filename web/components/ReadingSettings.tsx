import { Modal } from "./Modal";
import { canStepTextSize, type TextSizeStep } from "@/lib/preferences";
import { THEMES, type ThemeKey } from "@/lib/themes";

export interface ReadingSettingsProps {
  textSize: number;
  themeKey: ThemeKey;
  onStepTextSize: (step: TextSizeStep) => void;
  onChooseTheme: (key: ThemeKey) => void;
  onClose: () => void;
}

/** Text size and colour theme; both apply at once to the screen behind the open dialog. */
export function ReadingSettings({ textSize, themeKey, onStepTextSize, onChooseTheme, onClose }: ReadingSettingsProps) {
  return (
    <Modal title="Reading settings" onClose={onClose}>
      <div className="font-setting">
        <div>
          <strong>Text size</strong>
          <span>{`${String(textSize)}px`}</span>
        </div>
        <div>
          <button aria-label="Decrease text size" disabled={!canStepTextSize(textSize, -1)} onClick={() => onStepTextSize(-1)}>
            −
          </button>
          <button aria-label="Increase text size" disabled={!canStepTextSize(textSize, 1)} onClick={() => onStepTextSize(1)}>
            +
          </button>
        </div>
      </div>
      <div className="theme-grid">
        {THEMES.map((theme) => (
          <button
            key={theme.key}
            className={theme.key === themeKey ? "theme-option selected" : "theme-option"}
            onClick={() => onChooseTheme(theme.key)}
          >
            <span style={{ background: theme.background, borderColor: theme.line }} />
            {theme.label}
          </button>
        ))}
      </div>
    </Modal>
  );
}
