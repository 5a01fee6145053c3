import type { CSSProperties } from "react";

/** The six colour themes, keyed as they are stored. */
export type ThemeKey = "original" | "quiet" | "paper" | "bold" | "calm" | "focus";

/** One row of the theme table: five six-digit sRGB colours and the name the reader sees. */
export interface Theme {
  key: ThemeKey;
  label: string;
  /** Page and pane background (`--paper`). */
  background: string;
  /** Raised surfaces: top bar, definition pane, cards, dialogs, controls (`--white`). */
  panel: string;
  /** Main text (`--ink`). */
  ink: string;
  /** Secondary text (`--muted`). */
  muted: string;
  /** Borders and rules (`--line`). */
  line: string;
}

/** In display order: the order of the theme grid in the reading settings. */
export const THEMES: readonly Theme[] = [
  { key: "original", label: "Original", background: "#f8fafc", panel: "#ffffff", ink: "#142234", muted: "#677384", line: "#e3e8ee" },
  { key: "quiet", label: "Quiet", background: "#f2f4f7", panel: "#ffffff", ink: "#2d3748", muted: "#667085", line: "#d8dee8" },
  { key: "paper", label: "Paper", background: "#f6eedb", panel: "#fbf4e6", ink: "#3c3021", muted: "#756650", line: "#d9c9aa" },
  // The one dark theme: its "panel" is dark although the property is called --white.
  { key: "bold", label: "Bold", background: "#080a0f", panel: "#151a24", ink: "#eff4fb", muted: "#aeb7c7", line: "#313a4a" },
  { key: "calm", label: "Calm", background: "#eaf6f3", panel: "#f7fcfa", ink: "#213a37", muted: "#607a75", line: "#bfd9d4" },
  { key: "focus", label: "Focus", background: "#fff8c7", panel: "#fffdf0", ink: "#2f2908", muted: "#75620a", line: "#dec45a" },
];

export const DEFAULT_THEME_KEY: ThemeKey = "original";

/** True only for one of the six keys exactly (no case folding, no trimming). */
export function isThemeKey(value: unknown): value is ThemeKey {
  return typeof value === "string" && THEMES.some((theme) => theme.key === value);
}

/** The row of a key. Every `ThemeKey` has a row; the default row is a guard for values that bypassed the type. */
export function themeByKey(key: ThemeKey): Theme {
  return THEMES.find((theme) => theme.key === key) ?? THEMES[0];
}

/** The root's theme class, beside `app-shell`: `theme-original`, `theme-bold`, ... */
export function themeClassName(key: ThemeKey): string {
  return `theme-${key}`;
}

/** The six properties the root carries inline; the stylesheet reads every themed colour and the reading size from them. */
export interface RootStyleProperties {
  "--paper": string;
  "--white": string;
  "--ink": string;
  "--muted": string;
  "--line": string;
  "--reading-size": string;
}

/**
 * The inline style of the root element for a theme and a text size in pixels.
 * Typed so that it can be passed straight to a React `style` prop.
 */
export function rootStyle(theme: Theme, textSize: number): CSSProperties & RootStyleProperties {
  return {
    "--paper": theme.background,
    "--white": theme.panel,
    "--ink": theme.ink,
    "--muted": theme.muted,
    "--line": theme.line,
    // String() gives the shortest form, so 16 reads "16px" and 14.5 "14.5px".
    "--reading-size": `${String(textSize)}px`,
  };
}
