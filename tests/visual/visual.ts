// Visual design checks in headless chromium against the built web export
// (out/) with the full data, served on loopback.
//
// Computed-style checks cover the rules that decide layout and can break
// without anyone noticing: the width thresholds, the drawer and the
// definition layer of narrow windows, the reading size, the theme properties
// and the Bold theme's own rules. Screenshots go to test-results/visual/ for
// people to look at; nothing is compared against stored images.
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { buildEntry, DICTIONARY_SOURCES, type DictionaryEntry } from "../../web/lib/sources.ts";
import { launchChromium } from "../support/browser.ts";
import { startStaticServer, type StaticServer } from "../support/static-server.ts";
import {
  box,
  channels,
  Checks,
  computed,
  expect,
  expectColour,
  expectEqual,
  expectNear,
  hexChannels,
  mustCompute,
  newPage,
  openLoaded,
  settle,
  settleList,
  tracks,
  translation,
} from "./harness.ts";

const REPO = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const SHOTS = join(REPO, "test-results/visual");

const THEME_KEY = "ostrel-dictionary-theme";
const SIZE_KEY = "ostrel-dictionary-font-size";

/** The theme table as the reader sees it: background, panel, ink, muted, line. */
const THEMES: Record<string, [string, string, string, string, string]> = {
  original: ["#f8fafc", "#ffffff", "#142234", "#677384", "#e3e8ee"],
  quiet: ["#f2f4f7", "#ffffff", "#2d3748", "#667085", "#d8dee8"],
  paper: ["#f6eedb", "#fbf4e6", "#3c3021", "#756650", "#d9c9aa"],
  bold: ["#080a0f", "#151a24", "#eff4fb", "#aeb7c7", "#313a4a"],
  calm: ["#eaf6f3", "#f7fcfa", "#213a37", "#607a75", "#bfd9d4"],
  focus: ["#fff8c7", "#fffdf0", "#2f2908", "#75620a", "#dec45a"],
};

const NAVY_900 = "#082443";
/** Bold's own colour for the values drawn in --navy-900 elsewhere. */
const BOLD_NAVY = "#9cc1ea";
const RED_700 = "#9d2738";
/** Bold's own colour for the word classes and the kicker drawn in --red-700 elsewhere. */
const BOLD_RED = "#e56c7d";
const BOLD_RAISED = "#1c2330";
const MYANMAR = /[\u1000-\u109f\uaa60-\uaa7f\ua9e0-\ua9ff]/;

const checks = new Checks();

// The figures that the real window (tests/host/window_test.py) checks too.
const PROBES = readFileSync(join(REPO, "tests/support/window-probes.js"), "utf8");
const CASES = JSON.parse(readFileSync(join(REPO, "tests/support/window-cases.json"), "utf8")) as {
  faces: { what: string; selector: string; text: string; face: string; notFaces: string[] }[];
  ink: { dictionaries: string[]; selectors: string[]; pattern: string };
  boldContrast: {
    minimum: number;
    dictionary: string;
    wide: [string, string][];
    hovered: [string, string][];
    narrow: [string, string][];
  };
};

interface SelectLook {
  select: number[];
  control: number[];
  search: number[];
  appearance: string;
  color: string;
  background: string;
}

/** Calls one member of the shared probes in the page. */
async function probe(page: Page, name: string, ...args: unknown[]): Promise<unknown> {
  return page.evaluate(`(${PROBES}).${name}(...${JSON.stringify(args)})`);
}

/** WCAG contrast of two computed colours. */
function contrast(a: string, b: string): number {
  const luminance = (colour: string) => {
    const c = channels(colour).slice(0, 3).map((v) => v / 255).map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

async function resize(page: Page, width: number, height: number): Promise<void> {
  await page.setViewportSize({ width, height });
  await settle(page);
}

/** What the definition pane shows of an entry. */
interface Shown {
  featured: boolean;
  plain: boolean;
  example: boolean;
  myanmar: boolean;
}

interface Subject {
  label: string;
  headword: string;
  shown: Shown;
}

let entries: { label: string; entry: DictionaryEntry }[] | null = null;

/** Every entry of the export's data, made by the page's own normalisers. */
function allEntries(): { label: string; entry: DictionaryEntry }[] {
  if (!entries) {
    entries = [];
    for (const source of DICTIONARY_SOURCES) {
      const path = join(REPO, "out/assets", source.file);
      if (!existsSync(path)) continue;
      const records = JSON.parse(readFileSync(path, "utf8")) as unknown[];
      records.forEach((record, position) => {
        if (record !== null) entries!.push({ label: source.label, entry: buildEntry(source, record, position) });
      });
    }
  }
  return entries;
}

function shownOf(entry: DictionaryEntry): Shown {
  const featured = [entry.sgaw, entry.westPwo, entry.eastPwo];
  const plain = [entry.english, entry.burmese, entry.definition, entry.englishDefinition];
  return {
    featured: featured.some(Boolean),
    plain: plain.some(Boolean),
    example: Boolean(entry.example),
    myanmar: [entry.headword, ...featured, ...plain, entry.example].some((v) => v !== undefined && MYANMAR.test(v)),
  };
}

/** The first entry of the data that shows everything wanted, or the one that shows most of it. */
function findSubject(wanted: Partial<Shown>): Subject | null {
  const keys = (Object.keys(wanted) as (keyof Shown)[]).filter((k) => wanted[k]);
  let best: Subject | null = null;
  let bestScore = -1;
  for (const { label, entry } of allEntries()) {
    // A headword that folds to nothing cannot be searched for.
    if (entry.headword.trim() === "") continue;
    const shown = shownOf(entry);
    const score = keys.filter((k) => shown[k]).length;
    if (score > bestScore) {
      best = { label, headword: entry.headword, shown };
      bestScore = score;
      if (score === keys.length) break;
    }
  }
  return best;
}

/**
 * Shows, in the definition pane, an entry that has everything in `wanted`
 * (featured and plain translation rows, an example, Myanmar text): the entry
 * is found in the data, then chosen the way a reader would, by its dictionary,
 * a search for its headword and a click on its card. `strict` turns a partial
 * match into a failed check; screenshots take the best there is.
 */
async function selectEntry(page: Page, wanted: Partial<Shown>, strict = true, widen = false): Promise<Shown> {
  const subject = findSubject(wanted);
  expect(subject !== null, "the export holds no entries");
  const missing = (Object.keys(wanted) as (keyof Shown)[]).filter((k) => wanted[k] && !subject!.shown[k]);
  if (strict) expect(missing.length === 0, `no entry of the data shows ${missing.join(" and ")}`);

  await page.locator(".dictionary-nav-item", { hasText: subject!.label }).first().evaluate((b) => (b as HTMLButtonElement).click());
  // Widened, the search is for the headword's first letters, so that the list
  // holds more cards than the one; the whole headword is the fallback.
  let shown = widen ? await findCard(page, subject!.headword, wanted, [...subject!.headword].slice(0, 2).join("")) : { found: 0, shown: subject!.shown };
  if (shown.found === 0) shown = await findCard(page, subject!.headword, wanted, subject!.headword);
  expect(shown.found > 0, `no card for "${subject!.headword}" after searching for it in ${subject!.label}`);
  if (strict) {
    const short = (Object.keys(wanted) as (keyof Shown)[]).filter((k) => wanted[k] && !shown.shown[k]);
    expect(short.length === 0, `the definition of "${subject!.headword}" does not show ${short.join(" and ")}`);
  }
  // Leave the search box without focus, as a reader would after a click.
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await settle(page);
  return shown.shown;
}

/**
 * Types `query` and clicks the cards whose headword is `headword` until the
 * definition shows what is wanted; `found` is 0 when no such card is shown.
 */
async function findCard(page: Page, headword: string, wanted: Partial<Shown>, query: string): Promise<{ found: number; shown: Shown }> {
  await page.fill(".search-box input", query);
  await settleList(page);
  return page.evaluate(async ({ headword, wanted }) => {
    const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
    const collapse = (text: string) => text.replace(/\s+/g, " ").trim();
    const target = collapse(headword);
    const state = () => {
      const pane = document.querySelector(".definition-pane")!;
      const values = [...pane.querySelectorAll(".translation div, .example blockquote, h2")].map((d) => d.textContent ?? "");
      return {
        featured: pane.querySelector(".translation.featured div") !== null,
        plain: pane.querySelector(".translation:not(.featured) div") !== null,
        example: pane.querySelector(".example blockquote") !== null,
        myanmar: values.some((v) => /[\u1000-\u109f]/.test(v)),
      };
    };
    const matching = () => [...document.querySelectorAll<HTMLButtonElement>(".result-card")].filter((c) => collapse(c.querySelector(".result-word")?.textContent ?? "") === target);
    for (let i = 0; i < 180 && matching().length === 0; i++) await frame();
    let last = state();
    for (const card of matching()) {
      card.click();
      await frame();
      await frame();
      last = state();
      if ((Object.keys(wanted) as (keyof typeof last)[]).every((k) => !wanted[k] || last[k])) break;
    }
    return { found: matching().length, shown: last };
  }, { headword, wanted });
}

// ------------------------------------------------------------------ layout

/** Expected column widths of the content grid for a content area `width` px wide. */
function expectedColumns(viewport: number, sidebar: number): number[] {
  const width = viewport - sidebar;
  if (viewport > 1000) {
    const results = Math.max(340, 0.42 * width);
    return [results, Math.max(440, width - results)];
  }
  const results = Math.max(320, 0.44 * width);
  return [results, Math.max(380, width - results)];
}

async function layoutChecks(browser: Browser, origin: string): Promise<void> {
  const { context, page } = await newPage(browser, { width: 1280, height: 800 });
  await openLoaded(page, origin);

  await checks.run("one stylesheet, linked from the head", async () => {
    const links = await page.evaluate(() =>
      [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => ({ inHead: l.parentElement === document.head, href: l.getAttribute("href") ?? "" })),
    );
    expectEqual(links.length, 1, "stylesheet links");
    expect(links[0].inHead && links[0].href.startsWith("/_next/static/chunks/") && links[0].href.endsWith(".css"), `stylesheet link ${JSON.stringify(links[0])}`);
  });

  // Each row: viewport width, sidebar width, translations columns (0 where
  // the pane is hidden), top bar padding left/right and gap, select min-width.
  const widths: [number, number, number, number, number, number, number][] = [
    [1280, 260, 2, 34, 34, 20, 170],
    [1001, 260, 2, 34, 34, 20, 170],
    [1000, 230, 1, 34, 34, 20, 170],
    [901, 230, 1, 34, 34, 20, 170],
    [900, 230, 1, 22, 22, 12, 145],
    [800, 230, 1, 22, 22, 12, 145],
    [761, 230, 1, 22, 22, 12, 145],
  ];
  for (const [width, sidebar, columns, padLeft, padRight, gap, selectMin] of widths) {
    await checks.run(`desktop layout at ${width} px`, async () => {
      await resize(page, width, 800);
      const aside = await box(page, ".sidebar");
      expectNear(aside.width, sidebar, "sidebar width");
      expectEqual(aside.left, 0, "sidebar left");
      expectNear(aside.height, 800, "sidebar height");

      const grid = await mustCompute(page, ".content", ["display", "grid-template-columns", "overflow-x"]);
      expectEqual(grid.display, "grid", "content display");
      const got = tracks(grid["grid-template-columns"]);
      const want = expectedColumns(width, sidebar);
      expectEqual(got.length, 2, `content columns (${grid["grid-template-columns"]})`);
      expectNear(got[0], want[0], "results column");
      expectNear(got[1], want[1], "definition column");

      const translations = await mustCompute(page, ".translations", ["grid-template-columns"]);
      expectEqual(tracks(translations["grid-template-columns"]).length, columns, "translation columns");
      const even = await computed(page, ".translation:nth-child(2)", ["border-left-width", "padding-left"]);
      if (even) {
        expectEqual(even["border-left-width"], columns === 2 ? "1px" : "0px", "second row's left border");
        expectEqual(even["padding-left"], columns === 2 ? "24px" : "0px", "second row's left padding");
      }

      const pane = await mustCompute(page, ".definition-pane", ["padding-left", "padding-right", "padding-top"]);
      const side = width > 1000 ? Math.min(76, Math.max(34, 0.05 * width)) : 32;
      expectNear(parseFloat(pane["padding-left"]), side, "definition pane left padding");
      expectNear(parseFloat(pane["padding-right"]), side, "definition pane right padding");
      expectEqual(pane["padding-top"], "32px", "definition pane top padding");

      const bar = await mustCompute(page, ".topbar", ["padding-left", "padding-right", "column-gap", "height", "position"]);
      expectEqual(bar["padding-left"], `${padLeft}px`, "top bar left padding");
      expectEqual(bar["padding-right"], `${padRight}px`, "top bar right padding");
      expectEqual(bar["column-gap"], `${gap}px`, "top bar gap");
      expectEqual(bar.height, "76px", "top bar height");
      expectEqual(bar.position, "static", "top bar position");
      const select = await mustCompute(page, ".select-control", ["display", "min-width"]);
      expectEqual(select.display, "flex", "language select display");
      expectEqual(select["min-width"], `${selectMin}px`, "language select min-width");

      // At most 900 px the search box takes all the room the select leaves.
      const search = await box(page, ".search-box");
      const label = await box(page, ".select-control");
      const barBox = await box(page, ".topbar");
      if (width > 900) {
        const room = barBox.width - 2 * 34;
        expectNear(search.width, Math.min(680, 0.65 * room), "search box width");
      } else {
        expectNear(label.left - search.right, gap, "room between search box and select");
      }

      for (const hidden of [".mobile-menu", ".sidebar-close", ".mobile-back"]) {
        const style = await computed(page, hidden, ["display"]);
        if (style) expectEqual(style.display, "none", `${hidden} display`);
      }

      // The document never scrolls at desktop widths, not even sideways where
      // the two panes' least widths do not fit: the definition pane is cut.
      const scroll = await page.evaluate(() => ({
        width: document.documentElement.scrollWidth,
        height: document.documentElement.scrollHeight,
        innerWidth,
        innerHeight,
      }));
      expectEqual(scroll.width, scroll.innerWidth, "document scroll width");
      expectEqual(scroll.height, scroll.innerHeight, "document scroll height");
      const definition = await box(page, ".definition-pane");
      expectNear(definition.right, Math.max(width, sidebar + want[0] + want[1]), "definition pane right edge");
    });
  }

  await checks.run("at 800 px the last 130 px of the definition pane lie outside the window", async () => {
    await resize(page, 800, 600);
    const definition = await box(page, ".definition-pane");
    expectNear(definition.right - 800, 130, "definition pane overhang");
  });

  await checks.run("narrow layout at 760 px: drawer, menu button, sticky top bar, document scroll", async () => {
    await resize(page, 760, 800);
    const aside = await mustCompute(page, ".sidebar", ["position", "width", "transform", "z-index", "transition-duration", "transition-property", "transition-delay", "box-shadow"]);
    expectEqual(aside.position, "fixed", "sidebar position");
    expectEqual(aside.width, "270px", "drawer width");
    expectNear(translation(aside.transform).x, -0.01 * 270 - 270, "closed drawer translation");
    expectEqual(aside["z-index"], "20", "drawer stacking level");
    // The drawer slides; its shadow, which would reach past the offset into
    // view, goes at once when the slide out has ended.
    expectEqual(aside["transition-property"], "transform, box-shadow", "closed drawer transition property");
    expectEqual(aside["transition-duration"], "0.22s, 0s", "closed drawer transition duration");
    expectEqual(aside["transition-delay"], "0s, 0.22s", "closed drawer transition delay");
    expectEqual(aside["box-shadow"], "none", "closed drawer shadow");
    const drawer = await box(page, ".sidebar");
    expect(drawer.right <= 0, `closed drawer is out of view (right edge ${drawer.right})`);
    expectNear(drawer.height, 800, "drawer height");

    const menu = await mustCompute(page, ".mobile-menu", ["display", "position", "z-index", "background-color", "color"]);
    expectEqual(menu.display, "grid", "menu button display");
    expectEqual(menu.position, "fixed", "menu button position");
    expectEqual(menu["z-index"], "11", "menu button stacking level");
    expectColour(menu["background-color"], NAVY_900, "menu button background");
    expectColour(menu.color, "#fff", "menu button icon colour");
    const menuBox = await box(page, ".mobile-menu");
    expectNear(menuBox.left, 16, "menu button left");
    expectNear(menuBox.top, 18, "menu button top");
    expectNear(menuBox.width, 36, "menu button width");
    expectNear(menuBox.height, 36, "menu button height");

    const bar = await mustCompute(page, ".topbar", ["position", "top", "z-index", "height", "padding-left", "padding-right", "column-gap"]);
    expectEqual(bar.position, "sticky", "top bar position");
    expectEqual(bar["z-index"], "10", "top bar stacking level");
    expectEqual(bar.height, "70px", "top bar height");
    expectEqual(bar["padding-left"], "62px", "top bar left padding");
    expectEqual(bar["padding-right"], "14px", "top bar right padding");
    expectEqual(bar["column-gap"], "12px", "top bar gap");
    const search = await box(page, ".search-box");
    expect(search.left >= menuBox.right, `search box starts right of the menu button (${search.left} vs ${menuBox.right})`);
    expectNear(search.right, 760 - 14, "search box right edge");
    expectEqual((await mustCompute(page, ".select-control", ["display"])).display, "none", "language select display");

    expectEqual((await mustCompute(page, ".content", ["display"])).display, "block", "content display");
    const list = await mustCompute(page, ".result-list", ["overflow-y", "padding-left"]);
    expectEqual(list["overflow-y"], "visible", "result list overflow");
    expectEqual(list["padding-left"], "12px", "result list side padding");
    const results = await mustCompute(page, ".results-pane", ["border-right-width", "min-height"]);
    expectEqual(results["border-right-width"], "0px", "results pane border");
    expectEqual(results["min-height"], "730px", "results pane min-height");
    expectEqual((await mustCompute(page, ".results-head", ["padding-left"]))["padding-left"], "20px", "results heading side padding");

    const definition = await mustCompute(page, ".definition-pane", ["display"]);
    expectEqual(definition.display, "none", "definition pane without definition-open");

    const scrolled = await page.evaluate(() => {
      window.scrollTo(0, 3000);
      const top = document.querySelector(".topbar")!.getBoundingClientRect().top;
      const y = window.scrollY;
      window.scrollTo(0, 0);
      return { top, y, height: document.documentElement.scrollHeight };
    });
    expect(scrolled.height > 800 && scrolled.y > 0, `the document scrolls (height ${scrolled.height}, scrolled to ${scrolled.y})`);
    expectEqual(scrolled.top, 0, "sticky top bar's top while scrolled");
  });

  await checks.run("narrow layout: the drawer slides in over the scrim and out again", async () => {
    await resize(page, 700, 900);
    await page.click(".mobile-menu");
    await settle(page);
    expect(await page.evaluate(() => document.querySelector(".sidebar")!.classList.contains("sidebar-open")), "menu button sets sidebar-open");
    const aside = await mustCompute(page, ".sidebar", ["transform", "transition-property", "box-shadow"]);
    expectEqual(translation(aside.transform).x, 0, "open drawer translation");
    expectEqual(aside["transition-property"], "transform", "open drawer transition property");
    expect(aside["box-shadow"].includes("30px"), `open drawer shadow ${aside["box-shadow"]}`);
    const drawer = await box(page, ".sidebar");
    expectEqual(drawer.left, 0, "open drawer left");
    const scrim = await mustCompute(page, ".scrim", ["display", "position", "z-index", "background-color"]);
    expectEqual(scrim.display, "block", "scrim display");
    expectEqual(scrim.position, "fixed", "scrim position");
    expectEqual(scrim["z-index"], "15", "scrim stacking level");
    expectColour(scrim["background-color"], "#020f1c8c", "scrim colour");
    const scrimBox = await box(page, ".scrim");
    expect(scrimBox.left === 0 && scrimBox.top === 0 && scrimBox.width === 700 && scrimBox.height === 900, `scrim covers the viewport ${JSON.stringify(scrimBox)}`);
    const close = await mustCompute(page, ".sidebar-close", ["display", "position", "top", "right", "color"]);
    expectEqual(close.display, "grid", "drawer close button display");
    expectEqual(close.position, "absolute", "drawer close button position");
    expect(close.top === "14px" && close.right === "12px", `drawer close button placed at ${close.top} / ${close.right}`);
    const topmost = await page.evaluate(() => {
      const at = (x: number, y: number) => document.elementFromPoint(x, y)?.closest(".sidebar, .scrim, .mobile-menu")?.className ?? "";
      return { menu: at(34, 36), right: at(500, 450) };
    });
    expect(topmost.menu.includes("sidebar"), `the open drawer covers the menu button (${topmost.menu})`);
    expect(topmost.right.includes("scrim"), `the scrim lies right of the drawer (${topmost.right})`);

    await page.click(".scrim", { position: { x: 600, y: 450 } });
    await settle(page);
    expectNear(translation((await mustCompute(page, ".sidebar", ["transform"])).transform).x, -272.7, "closed again");
  });

  await checks.run("narrow layout: the definition view covers the screen below the top bar", async () => {
    await resize(page, 700, 900);
    await page.locator(".result-card").nth(1).click();
    await settle(page);
    const pane = await mustCompute(page, ".definition-pane", ["display", "position", "z-index", "padding-top", "padding-left", "padding-right", "padding-bottom", "overflow-y"]);
    expectEqual(pane.display, "block", "definition view display");
    expectEqual(pane.position, "fixed", "definition view position");
    expectEqual(pane["z-index"], "12", "definition view stacking level");
    for (const side of ["top", "left", "right", "bottom"]) expectEqual(pane[`padding-${side}`], "25px", `definition view ${side} padding`);
    expectEqual(pane["overflow-y"], "auto", "definition view scrolls by itself");
    const layer = await box(page, ".definition-pane");
    expect(layer.top === 70 && layer.left === 0 && layer.right === 700 && layer.bottom === 900, `definition layer box ${JSON.stringify(layer)}`);
    const back = await mustCompute(page, ".mobile-back", ["display", "color"]);
    expectEqual(back.display, "flex", "back button display");
    expectColour(back.color, "#174a79", "back button colour");
    expectEqual((await mustCompute(page, ".definition-topline", ["justify-content"]))["justify-content"], "space-between", "definition top line");
    const menuOnTop = await page.evaluate(() => document.elementFromPoint(34, 36)?.closest(".mobile-menu") !== null);
    expect(menuOnTop, "the menu button stays above the definition layer");

    await page.click(".mobile-back");
    await settle(page);
    expectEqual((await mustCompute(page, ".definition-pane", ["display"])).display, "none", "definition pane after Results");
  });

  await checks.run("hover and saved states: sidebar items, Copy and Save buttons", async () => {
    await resize(page, 1280, 800);
    const hovered = async (selector: string, properties: string[]) => {
      await page.hover(selector);
      await settle(page);
      return mustCompute(page, selector, properties);
    };
    const active = await hovered(".nav-item.active", ["background-color", "box-shadow", "color"]);
    expectColour(active["background-color"], "#ffffff17", "hovered active library item background");
    expect(active["box-shadow"].includes("inset") && active["box-shadow"].includes("3px 0px"), `active bar ${active["box-shadow"]}`);
    const idle = await hovered(".nav-item:not(.active)", ["background-color", "color"]);
    expectColour(idle["background-color"], "#ffffff0e", "hovered library item background");
    expectColour(idle.color, "#fff", "hovered library item text");
    const dictionary = await hovered(".dictionary-nav-item.active", ["background-color", "box-shadow"]);
    expectColour(dictionary["background-color"], "#ffffff17", "hovered active dictionary background");
    expect(dictionary["box-shadow"].includes("2px 0px"), `active dictionary bar ${dictionary["box-shadow"]}`);

    const copy = await hovered(".definition-actions .save-button:first-child", ["background-color", "color", "border-top-color"]);
    expectColour(copy["background-color"], "#f8e9eb", "hovered Copy background");
    expectColour(copy.color, "#7f1d2d", "hovered Copy text");
    expectColour(copy["border-top-color"], "#e1b6bd", "hovered Copy border");

    const save = page.locator(".definition-actions .save-button").nth(1);
    if (!(await save.evaluate((b) => b.classList.contains("saved")))) await save.click();
    await page.mouse.move(5, 795);
    await settle(page);
    const saved = await mustCompute(page, ".save-button.saved", ["background-color", "color"]);
    expectColour(saved["background-color"], "#f8e9eb", "saved button background");
    const icon = await mustCompute(page, ".save-button.saved svg", ["fill"]);
    expectColour(icon.fill, "#7f1d2d", "saved bookmark fill");
    const cardIcon = await computed(page, ".result-card.selected svg", ["fill"]);
    expect(cardIcon !== null && cardIcon.fill === "none", `a saved card's bookmark stays an outline (${cardIcon?.fill})`);
    await save.click();
    await settle(page);
  });

  await checks.run("reading settings: three theme columns on wide windows, two below 761 px", async () => {
    for (const [width, columns] of [
      [1280, 3],
      [700, 2],
    ] as const) {
      await resize(page, width, 900);
      if (width < 761) {
        await page.click(".mobile-menu");
        await settle(page);
      }
      await page.locator(".sidebar-footer button").first().click();
      await settle(page);
      const grid = await mustCompute(page, ".theme-grid", ["grid-template-columns"]);
      expectEqual(tracks(grid["grid-template-columns"]).length, columns, `theme grid columns at ${width} px`);
      const backdrop = await mustCompute(page, ".modal-backdrop", ["position", "z-index"]);
      expect(backdrop.position === "fixed" && backdrop["z-index"] === "50", `backdrop ${JSON.stringify(backdrop)}`);
      await page.keyboard.press("Escape");
      await settle(page);
    }
  });

  await context.close();
}

// ------------------------------------------------------------ text size

async function readingSizeChecks(browser: Browser, origin: string): Promise<void> {
  const sizesOf = (page: Page, selector: string) =>
    page.evaluate((selector) => [...document.querySelectorAll(selector)].map((e) => getComputedStyle(e).fontSize), selector);
  for (const [size, plain] of [
    ["28", "28px"],
    ["16", "16px"],
  ] as const) {
    const { context, page } = await newPage(browser, { width: 1280, height: 800, stored: { [SIZE_KEY]: size } });
    try {
      await checks.run(`reading size ${size}: plain values follow it, featured values stay 18 px`, async () => {
        await openLoaded(page, origin);
        const property = await page.evaluate(() => document.querySelector<HTMLElement>(".app-shell")!.style.getPropertyValue("--reading-size").trim());
        expectEqual(property, plain, "--reading-size on the root");
        await selectEntry(page, { featured: true, plain: true });
        const plainSizes = await sizesOf(page, ".translation:not(.featured) div");
        const featuredSizes = await sizesOf(page, ".translation.featured div");
        expect(plainSizes.length > 0 && plainSizes.every((s) => s === plain), `plain values ${plainSizes.join(", ")}`);
        expect(featuredSizes.length > 0 && featuredSizes.every((s) => s === "18px"), `featured values ${featuredSizes.join(", ")}`);
      });

      await checks.run(`reading size ${size}: the example sentence follows it, its translation stays 11 px`, async () => {
        await selectEntry(page, { example: true });
        expectEqual((await sizesOf(page, ".example blockquote")).join(), plain, "example sentence");
        const translations = await sizesOf(page, ".example span");
        expect(translations.every((s) => s === "11px"), `example translation ${translations.join(", ")}`);
      });

      await checks.run(`reading size ${size}: the about paragraph follows it`, async () => {
        await page.locator(".sidebar-footer button").nth(1).click();
        await settle(page);
        expectEqual((await mustCompute(page, ".about-copy", ["font-size"]))["font-size"], plain, "about paragraph");
      });
    } finally {
      await context.close();
    }
  }
}

// ---------------------------------------------------------------- themes

async function themeChecks(browser: Browser, origin: string): Promise<void> {
  let originalSidebar = "";
  for (const [key, [background, panel, ink, muted, line]] of Object.entries(THEMES)) {
    const { context, page } = await newPage(browser, { width: 1280, height: 800, stored: { [THEME_KEY]: key } });
    try {
      await checks.run(`theme ${key}: root properties and the surfaces that read them`, async () => {
        await openLoaded(page, origin);
        const root = await page.evaluate(() => {
          const element = document.querySelector<HTMLElement>(".app-shell")!;
          const read = (name: string) => element.style.getPropertyValue(name).trim().toLowerCase();
          return {
            classes: [...element.classList],
            props: ["--paper", "--white", "--ink", "--muted", "--line", "--reading-size"].map(read),
          };
        });
        expect(root.classes.includes(`theme-${key}`), `root classes ${root.classes.join(" ")}`);
        expectEqual(root.props.join(" "), [background, panel, ink, muted, line, "16px"].join(" "), "root properties");

        // Cards first: the search that finds the entry below may leave one card.
        const cards = await page.evaluate(() => {
          const style = getComputedStyle(document.querySelector(".result-card:not(.selected)")!);
          return { card: style.backgroundColor, cardBorder: style.borderTopColor };
        });
        expectColour(cards.card, panel, "result card background");
        expectColour(cards.cardBorder, line, "result card border");

        // The language select is drawn by the stylesheet, as high as the search box.
        const select = (await probe(page, "selectLook")) as SelectLook;
        expectEqual(select.appearance, "none", "select appearance");
        expectColour(select.background, panel, "select background");
        expectColour(select.color, ink, "select text");
        expectNear(select.control[3], select.search[3], "select with its label against the search box", 2);
        expectNear(select.control[1] + select.control[3] / 2, select.search[1] + select.search[3] / 2, "select centre line", 1);

        await selectEntry(page, { featured: true, plain: true });
        const look = await page.evaluate(() => {
          const style = (selector: string) => getComputedStyle(document.querySelector(selector)!);
          return {
            shell: style(".app-shell").backgroundColor,
            workspace: style(".workspace").backgroundColor,
            results: style(".results-pane").backgroundColor,
            resultsBorder: style(".results-pane").borderRightColor,
            topbar: style(".topbar").backgroundColor,
            topbarBorder: style(".topbar").borderBottomColor,
            definition: style(".definition-pane").backgroundColor,
            word: style(".result-word").color,
            total: style(".result-total").color,
            title: style(".definition-pane h2").color,
            plainValue: style(".translation:not(.featured) div").color,
            featuredValue: style(".translation.featured div").color,
            label: style(".translation p").color,
            rule: style(".translation").borderBottomColor,
            kicker: style(".results-head p").color,
            wordClass: style(".result-meta em").color,
            sidebar: style(".sidebar").backgroundImage,
            body: getComputedStyle(document.body).backgroundColor,
          };
        });
        expectColour(look.shell, background, "page root background");
        expectColour(look.workspace, background, "workspace background");
        expectColour(look.results, background, "results pane background");
        expectColour(look.resultsBorder, line, "results pane border");
        expectColour(look.topbar, panel, "top bar background");
        expectColour(look.topbarBorder, line, "top bar border");
        expectColour(look.definition, panel, "definition pane background");
        expectColour(look.word, ink, "card headword");
        expectColour(look.total, muted, "result total");
        expectColour(look.title, ink, "definition title");
        expectColour(look.plainValue, ink, "plain translation value");
        expectColour(look.featuredValue, key === "bold" ? BOLD_NAVY : NAVY_900, "featured translation value");
        expectColour(look.label, muted, "translation label");
        expectColour(look.rule, line, "translation rule");
        expectColour(look.kicker, key === "bold" ? BOLD_RED : RED_700, "results kicker");
        expectColour(look.wordClass, key === "bold" ? BOLD_RED : RED_700, "card word class");
        expectColour(look.body, "#f8fafc", "body background (outside the themed root)");
        if (key === "original") originalSidebar = look.sidebar;
        else if (originalSidebar) expectEqual(look.sidebar, originalSidebar, "sidebar gradient (the same in every theme)");
        expect(look.sidebar.startsWith("linear-gradient(165deg"), `sidebar gradient ${look.sidebar}`);

      });

      await checks.run(`theme ${key}: the example box`, async () => {
        await selectEntry(page, { example: true });
        const example = await mustCompute(page, ".example", ["background-color", "border-left-color", "border-left-width"]);
        // Three parts paper with one part panel.
        const mix = channels(example["background-color"]);
        const p = hexChannels(background);
        const w = hexChannels(panel);
        for (let i = 0; i < 3; i++) expectNear(mix[i], 0.75 * p[i] + 0.25 * w[i], `example background channel ${i} (${example["background-color"]})`, 1);
        expectColour(example["border-left-color"], RED_700, "example bar");
        expectEqual(example["border-left-width"], "3px", "example bar width");
        expectColour((await mustCompute(page, ".example blockquote", ["color"])).color, key === "bold" ? BOLD_NAVY : NAVY_900, "example sentence");
      });

      await checks.run(`theme ${key}: hovered and selected cards, focused search box`, async () => {
        await page.fill(".search-box input", "");
        await page.locator(".result-card").nth(1).waitFor();
        const hover = page.locator(".result-card:not(.selected)").first();
        await hover.hover();
        await settle(page);
        const hovered = await page.evaluate(() => {
          const card = document.querySelector(".result-card:not(.selected):hover");
          if (!card) return null;
          const s = getComputedStyle(card);
          return { background: s.backgroundColor, image: s.backgroundImage, border: s.borderTopColor, transform: s.transform };
        });
        expect(hovered !== null, "a hovered card");
        expectColour(hovered!.background, key === "bold" ? BOLD_RAISED : panel, "hovered card background");
        expectEqual(hovered!.image, "none", "hovered card background image");
        expectColour(hovered!.border, "#bdcbd8", "hovered card border");
        expectEqual(translation(hovered!.transform).y, -1, "hovered card lift");

        await page.locator(".result-card.selected").hover();
        await settle(page);
        const selected = await mustCompute(page, ".result-card.selected", ["background-color", "background-image", "border-top-color", "box-shadow", "transform"]);
        expectColour(selected["border-top-color"], "#9eb0c2", "selected card border");
        expect(selected["box-shadow"].includes("inset") && selected["box-shadow"].includes("157, 39, 56"), `selected card bar ${selected["box-shadow"]}`);
        expectEqual(translation(selected.transform).y, -1, "hovered selected card lift");
        if (key === "bold") {
          expectColour(selected["background-color"], BOLD_RAISED, "Bold selected card background");
          expectEqual(selected["background-image"], "none", "Bold selected card has no gradient");
        } else {
          expect(selected["background-image"].startsWith("linear-gradient(90deg, rgb(255, 255, 255)"), `selected card gradient ${selected["background-image"]}`);
        }

        await page.focus(".search-box input");
        await settle(page);
        const focused = await mustCompute(page, ".search-box", ["background-color", "border-top-color", "box-shadow"]);
        expectColour(focused["background-color"], key === "bold" ? BOLD_RAISED : "#fff", "focused search box background");
        expectColour(focused["border-top-color"], "#7d97ae", "focused search box border");
        expect(focused["box-shadow"].includes("0px 0px 0px 3px"), `focus ring ${focused["box-shadow"]}`);
        const input = await mustCompute(page, ".search-box input", ["color", "outline-style"]);
        const placeholder = await mustCompute(page, ".search-box input", ["color"], "::placeholder");
        expectColour(input.color, ink, "search text");
        expectColour(placeholder.color, key === "bold" ? ink : "#9ba6b3", "search placeholder");
        expectEqual(input["outline-style"], "none", "search input outline");
      });
    } finally {
      await context.close();
    }
  }
}

// ------------------------------------------------ first paint and fonts

async function loadingStateChecks(browser: Browser, origin: string): Promise<void> {
  await checks.run("first paint without script: the screen is styled from the stylesheet alone", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, javaScriptEnabled: false });
    try {
      const page = await context.newPage();
      await page.goto(`${origin}/`);
      const look = await page.evaluate(
        `(() => {
          const style = (selector) => getComputedStyle(document.querySelector(selector));
          return {
            shell: style(".app-shell").display,
            sidebar: document.querySelector(".sidebar").getBoundingClientRect().width,
            topbar: style(".topbar").height,
            skeletons: document.querySelectorAll(".result-skeleton").length,
            skeletonHeight: style(".result-skeleton").height,
            columns: style(".content").gridTemplateColumns,
            label: style(".nav-label").fontFamily,
            body: style("body").fontFamily,
          };
        })()`,
      ) as { shell: string; sidebar: number; topbar: string; skeletons: number; skeletonHeight: string; columns: string; label: string; body: string };
      expectEqual(look.shell, "flex", "root display");
      expectEqual(look.sidebar, 260, "sidebar width");
      expectEqual(look.topbar, "76px", "top bar height");
      expectEqual(look.skeletons, 7, "skeleton cards");
      expectEqual(look.skeletonHeight, "77px", "skeleton height");
      expectEqual(tracks(look.columns).length, 2, "content columns");
      expect(look.label.startsWith('"Space Mono"'), `label font ${look.label}`);
      expect(look.body.includes('"Noto Sans Myanmar"'), `body font ${look.body}`);
    } finally {
      await context.close();
    }
  });

  await checks.run("loading state in Bold: skeleton cards keep their light look and shimmer", async () => {
    const { context, page } = await newPage(browser, { width: 1280, height: 800, stored: { [THEME_KEY]: "bold" } });
    try {
      // Data requests are held, so the page stays in its loading state.
      await page.route("**/assets/*.json", () => undefined);
      await page.goto(`${origin}/`);
      await page.waitForFunction(() => document.querySelector(".app-shell")?.classList.contains("theme-bold") === true);
      await settle(page);
      const skeletons = await page.evaluate(() =>
        [...document.querySelectorAll(".result-skeleton")].map((s) => {
          const style = getComputedStyle(s);
          const bars = [...s.children].map((bar) => {
            const b = getComputedStyle(bar);
            return { width: bar.getBoundingClientRect().width / s.getBoundingClientRect().width, animation: b.animationName, duration: b.animationDuration, image: b.backgroundImage };
          });
          return { background: style.backgroundColor, border: style.borderTopColor, height: style.height, bars, inner: s.clientWidth };
        }),
      );
      expectEqual(skeletons.length, 7, "skeleton cards");
      const first = skeletons[0];
      expectColour(first.background, "#fff", "skeleton background");
      expectColour(first.border, "#e5e9ed", "skeleton border");
      expectEqual(first.height, "77px", "skeleton height");
      expectEqual(first.bars.length, 3, "skeleton bars");
      for (const bar of first.bars) {
        expectEqual(bar.animation, "shimmer", "bar animation");
        expectEqual(bar.duration, "1.4s", "bar animation duration");
        expect(bar.image.startsWith("linear-gradient(90deg"), `bar gradient ${bar.image}`);
      }
      const noSelection = await mustCompute(page, ".no-selection h2", ["font-size", "font-weight", "color"]);
      expectEqual(noSelection["font-size"], "16px", "nothing-selected heading size");
      expectEqual(noSelection["font-weight"], "400", "nothing-selected heading weight");
      expectColour(noSelection.color, THEMES.bold[2], "nothing-selected heading colour");
    } finally {
      await context.close();
    }
  });

  // The heading's slate is the light themes' own; on Bold's dark paper it
  // would read at 2.4:1, so Bold gives it its muted grey.
  for (const [theme, headingColour] of [["bold", "#aeb7c7"], ["original", "#425164"]] as const) {
    await checks.run(`empty state greys in ${theme}`, async () => {
      const { context, page } = await newPage(browser, { width: 1280, height: 800, stored: { [THEME_KEY]: theme } });
      try {
        await page.route("**/assets/*.json", (route) => route.fulfill({ status: 200, contentType: "application/json", body: "[]" }));
        await page.goto(`${origin}/`);
        await page.waitForSelector(".empty-state");
        await settle(page);
        const empty = await mustCompute(page, ".empty-state", ["color", "min-height"]);
        expectColour(empty.color, "#94a0ac", "empty state text");
        expectEqual(empty["min-height"], "280px", "empty state height");
        const heading = await mustCompute(page, ".empty-state h3", ["color", "font-size", "font-weight"]);
        expectColour(heading.color, headingColour, "empty state heading");
        expectEqual(heading["font-size"], "18px", "empty state heading size");
      } finally {
        await context.close();
      }
    });
  }
}

async function fontChecks(browser: Browser, origin: string): Promise<void> {
  await checks.run("fonts: Myanmar values drawn with Noto Sans Myanmar, labels with Space Mono", async () => {
    const { context, page } = await newPage(browser, { width: 1280, height: 800 });
    try {
      await openLoaded(page, origin);
      await selectEntry(page, { myanmar: true });
      const session = await context.newCDPSession(page);
      await session.send("DOM.enable");
      await session.send("CSS.enable");
      const { root } = await session.send("DOM.getDocument", { depth: 0 });
      const fontsOf = async (selector: string) => {
        const { nodeId } = await session.send("DOM.querySelector", { nodeId: root.nodeId, selector });
        expect(nodeId !== 0, `no element matches ${selector}`);
        const { fonts } = await session.send("CSS.getPlatformFontsForNode", { nodeId });
        return fonts;
      };

      // Tag each Myanmar-script element so that the protocol can find it.
      const tagged = await page.evaluate((pattern) => {
        const re = new RegExp(pattern);
        let n = 0;
        for (const element of document.querySelectorAll(".translation div, .example blockquote, .result-word, .result-meta")) {
          if (re.test(element.textContent ?? "")) element.setAttribute("data-visual-myanmar", String(n++));
        }
        return n;
      }, MYANMAR.source);
      expect(tagged > 0, "the chosen entry shows Myanmar text");
      for (let i = 0; i < Math.min(tagged, 12); i++) {
        const fonts = await fontsOf(`[data-visual-myanmar="${i}"]`);
        const names = fonts.map((f) => `${f.familyName}×${f.glyphCount}`).join(", ");
        expect(fonts.some((f) => /Noto Sans Myanmar/i.test(f.familyName) && f.glyphCount > 0), `Myanmar text drawn with ${names}`);
      }

      const label = await fontsOf(".nav-label");
      expect(label.some((f) => f.familyName === "Space Mono" && f.isCustomFont), `section label drawn with ${label.map((f) => f.familyName).join(", ")}`);
    } finally {
      await context.close();
    }
  });
}

// ------------------------------------------ the cases shared with the real window

async function sharedCaseChecks(browser: Browser, origin: string): Promise<void> {
  const { context, page } = await newPage(browser, { width: 800, height: 600 });
  try {
    await openLoaded(page, origin);
    await page.evaluate(() => document.fonts.load('9px "Space Mono"').then(() => undefined));
    for (const c of CASES.faces) {
      await checks.run(`face: ${c.what}`, async () => {
        const found = (await probe(page, "faceWidths", c.selector, c.text, [c.face, ...c.notFaces])) as { own: number; widths: Record<string, number> };
        expectNear(found.own, found.widths[c.face], `${c.text} in ${c.face} (${JSON.stringify(found)})`, 0.3);
        for (const other of c.notFaces) expect(Math.abs(found.own - found.widths[other]) > 0.5, `${c.text} drawn as by ${other} (${JSON.stringify(found)})`);
      });
    }

    await checks.run("Myanmar ink stays inside the card text boxes", async () => {
      const measured: { text: string; selector: string; above: number; below: number }[] = [];
      for (const dictionary of CASES.ink.dictionaries) {
        await page.locator(".dictionary-nav-item", { hasText: dictionary }).first().evaluate((b) => (b as HTMLButtonElement).click());
        await settle(page);
        for (const selector of CASES.ink.selectors) measured.push(...((await probe(page, "inkRoom", selector, CASES.ink.pattern)) as typeof measured));
      }
      for (const selector of CASES.ink.selectors) expect(measured.some((m) => m.selector === selector), `no Myanmar text in ${selector}`);
      const cut = measured.filter((m) => m.above < 0 || m.below < 0);
      expect(cut.length === 0, `${cut.length} of ${measured.length} cut: ${JSON.stringify(cut.slice(0, 3))}`);
    });
  } finally {
    await context.close();
  }

  await checks.run("Bold: the Ostrel values, the example, the word classes, the kicker and the narrow back button stand out from their surfaces", async () => {
    const bold = CASES.boldContrast;
    const { context, page } = await newPage(browser, { width: 1280, height: 800, stored: { [THEME_KEY]: "bold" } });
    try {
      await openLoaded(page, origin);
      // Widened, so that the list holds cards besides the selected one.
      await selectEntry(page, { featured: true, example: true }, true, true);
      const ratios = async (pairs: [string, string][]) => {
        for (const found of (await probe(page, "colours", pairs)) as { text: string; colour: string | null; surface: string | null }[]) {
          if (found.colour === null || found.surface === null) {
            expect(false, `${found.text}: nothing to measure`);
            continue;
          }
          const ratio = contrast(found.colour, found.surface);
          expect(ratio >= bold.minimum, `${found.text}: ${found.colour} on ${found.surface} is ${ratio.toFixed(2)}:1`);
        }
      };
      await ratios(bold.wide);
      await page.hover(".result-card:not(.selected)");
      await settle(page);
      await ratios(bold.hovered);
      await page.mouse.move(0, 0);
      // The card clicks that chose the entry also opened the narrow definition view.
      await resize(page, 700, 800);
      await page.waitForSelector(".definition-pane.definition-open");
      await settle(page);
      await ratios(bold.narrow);
    } finally {
      await context.close();
    }
  });
}

// ------------------------------------------------------------ screenshots

async function screenshots(browser: Browser, origin: string): Promise<void> {
  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ["original", "bold"]) {
    await checks.run(`screenshots in ${theme}`, async () => {
      const { context, page } = await newPage(browser, { width: 1280, height: 800, stored: { [THEME_KEY]: theme } });
      try {
        await openLoaded(page, origin);
        await selectEntry(page, { featured: true, plain: true, example: true, myanmar: true }, false, true);
        const shot = async (name: string) => {
          // Nothing in the page scrolls the list to the selection; the picture should show it.
          await page.evaluate(() => document.querySelector(".result-card.selected")?.scrollIntoView({ block: "center" }));
          await settle(page);
          await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`) });
        };
        for (const [width, height] of [
          [1280, 800],
          [1000, 700],
          [800, 600],
        ] as const) {
          await resize(page, width, height);
          await shot(`${width}x${height}`);
        }
        await resize(page, 1280, 800);
        await page.locator(".sidebar-footer button").first().click();
        await settle(page);
        await shot("1280x800-reading-settings");
        await page.keyboard.press("Escape");

        // The card clicks that chose the entry also asked for the narrow
        // definition view, so it is open as soon as the window narrows.
        await resize(page, 700, 900);
        await page.waitForSelector(".definition-pane.definition-open");
        await shot("700x900-definition");
        await page.click(".mobile-back");
        await settle(page);
        await shot("700x900");
        await page.click(".mobile-menu");
        await settle(page);
        await shot("700x900-drawer");
      } finally {
        await context.close();
      }
    });
  }
}

async function main(): Promise<number> {
  let server: StaticServer | null = null;
  let browser: Browser | null = null;
  try {
    server = await startStaticServer();
    browser = await launchChromium();
    await layoutChecks(browser, server.origin);
    await readingSizeChecks(browser, server.origin);
    await themeChecks(browser, server.origin);
    await loadingStateChecks(browser, server.origin);
    await fontChecks(browser, server.origin);
    await sharedCaseChecks(browser, server.origin);
    await screenshots(browser, server.origin);
  } catch (error) {
    await checks.run("visual suite set-up", async () => {
      throw error;
    });
  } finally {
    await browser?.close();
    await server?.close();
  }
  console.log(`${checks.passed} passed, ${checks.failed} failed`);
  console.log(`screenshots: ${SHOTS}`);
  return checks.failed === 0 ? 0 : 1;
}

process.exitCode = await main();
