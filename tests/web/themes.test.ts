import { describe, expect, it } from "vitest";
import {
  DEFAULT_THEME_KEY,
  THEMES,
  isThemeKey,
  rootStyle,
  themeByKey,
  themeClassName,
} from "@/lib/themes";

describe("theme table", () => {
  it("lists the six themes in display order with their labels, Original first and default", () => {
    expect(THEMES.map((t) => [t.key, t.label])).toEqual([
      ["original", "Original"],
      ["quiet", "Quiet"],
      ["paper", "Paper"],
      ["bold", "Bold"],
      ["calm", "Calm"],
      ["focus", "Focus"],
    ]);
    expect(DEFAULT_THEME_KEY).toBe("original");
  });

  it("holds only six-digit lower-case hexadecimal colours", () => {
    for (const theme of THEMES) {
      for (const colour of [theme.background, theme.panel, theme.ink, theme.muted, theme.line]) {
        expect(colour, theme.key).toMatch(/^#[0-9a-f]{6}$/);
      }
    }
  });

  it.each([
    ["original", true],
    ["bold", true],
    ["focus", true],
    ["Bold", false],
    [" bold", false],
    ["bold ", false],
    ["ORIGINAL", false],
    ["", false],
    ["dark", false],
    [null, false],
    [3, false],
  ])("isThemeKey(%j) is %s", (value, expected) => {
    expect(isThemeKey(value)).toBe(expected);
  });
});

describe("root style", () => {
  it("carries the Original colours and 16px by default", () => {
    expect(rootStyle(themeByKey(DEFAULT_THEME_KEY), 16)).toEqual({
      "--paper": "#f8fafc",
      "--white": "#ffffff",
      "--ink": "#142234",
      "--muted": "#677384",
      "--line": "#e3e8ee",
      "--reading-size": "16px",
    });
    expect(themeClassName("original")).toBe("theme-original");
  });

  it("maps background to --paper and panel to --white (Bold's panel is dark)", () => {
    const style = rootStyle(themeByKey("bold"), 28);
    expect(style["--paper"]).toBe("#080a0f");
    expect(style["--white"]).toBe("#151a24");
    expect(style["--ink"]).toBe("#eff4fb");
    expect(style["--reading-size"]).toBe("28px");
    expect(themeClassName("bold")).toBe("theme-bold");
  });

  it.each([
    [14, "14px"],
    [14.5, "14.5px"],
    [27.25, "27.25px"],
  ])("writes text size %s as %s", (size, expected) => {
    expect(rootStyle(themeByKey("paper"), size)["--reading-size"]).toBe(expected);
  });
});
