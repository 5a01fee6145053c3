// The dictionary screen in real chromium, served from out/ with the full data.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { test } from "./harness";
import { TOTAL_RECORDS, entriesOf, expectedResults, servedEntries, totalText } from "./data";
import { entryCopyText } from "../../web/lib/copy-text";

const LOAD_TIMEOUT_MS = 90_000;
const ASSET_FAVICON = new URL("../../assets/images/favicon.ico", import.meta.url);
const SEARCH = 'input[aria-label="Search dictionary"]';

/** Opens the page and waits for the first list, whole: its first cards come at once, the rest in steps after their paint. */
async function openLoaded(page: Page, path = "/"): Promise<void> {
  await page.goto(path);
  await page.locator(".result-total", { hasText: / results$/ }).waitFor({ timeout: LOAD_TIMEOUT_MS });
  await page.waitForFunction(
    () =>
      document.querySelectorAll(".result-card").length >=
      Math.min(250, Number((document.querySelector(".result-total")?.textContent ?? "").replace(/\D/g, ""))),
    undefined,
    { timeout: LOAD_TIMEOUT_MS },
  );
}

async function totalOf(page: Page): Promise<string> {
  return (await page.locator(".result-total").textContent()) ?? "";
}

async function waitForTotal(page: Page, text: string): Promise<void> {
  await page.locator(".result-total", { hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`) }).waitFor({ timeout: 20_000 });
}

async function cardWords(page: Page): Promise<string[]> {
  return page.locator(".result-card .result-word").allTextContents();
}

async function paneTitle(page: Page): Promise<string | null> {
  return page.locator(".definition-pane h2").first().textContent();
}

test("the served document is the loading screen before any script runs", async ({ server, newPage }) => {
  const html = await (await fetch(`${server.origin}/`)).text();
  assert.match(html, /^<!DOCTYPE html><html lang="en"><head><meta charSet="utf-8"\/>/);
  assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1"\/>/);
  assert.match(html, /<link rel="preload" as="image" href="\/assets\/images\/icon.png"\/>/);
  assert.match(html, /<title>The Ostrel Dictionary<\/title>/);
  assert.match(html, /<meta name="description" content="English, Burmese, Sgaw Ostrel, West Pwo Ostrel, and East Pwo Ostrel dictionary."\/>/);
  assert.match(html, /<link rel="icon" href="\/favicon.ico\?[^"]+" sizes="256x256" type="image\/x-icon"\/>/);
  assert.match(html, /<link rel="icon" href="\/assets\/images\/favicon.png"\/>/);
  assert.match(html, /<link rel="apple-touch-icon" href="\/assets\/images\/icon.png"\/>/);
  assert.match(html, /<body><div hidden="">/);
  assert.match(html, /<main class="app-shell theme-original" style="--paper:#f8fafc;[^"]*--reading-size:16px">/);
  assert.equal(html.match(/class="result-skeleton"/g)?.length, 7);
  assert.match(html, /<span class="result-total">Loading…<\/span>/);
  assert.match(html, /<h2>Nothing to show<\/h2>/);
  assert.match(html, /<button class="dictionary-nav-item active">All dictionaries<\/button>/);
  assert.match(html, /placeholder="Search all dictionaries..."/);
  assert.doesNotMatch(html, /result-card|empty-state|result-limit|Select a word/);

  // Without scripts the page stays exactly so, and asks for no data.
  const page = await newPage({ javaScriptEnabled: false });
  await page.goto("/");
  assert.equal(await totalOf(page), "Loading…");
  assert.equal(await page.locator(".result-skeleton").count(), 7);
  assert.equal(await paneTitle(page), "Nothing to show");
  assert.equal(server.requests.filter((path) => path.endsWith(".json")).length, 0);
  const favicon = await fetch(`${server.origin}${html.match(/href="(\/favicon.ico\?[^"]+)"/)?.[1]}`);
  assert.equal(favicon.headers.get("content-type"), "image/x-icon");
  // The framework's icon route carries a copy of the artwork; it must not fall behind it.
  assert.deepEqual(Buffer.from(await favicon.arrayBuffer()), readFileSync(ASSET_FAVICON));
});

test("loading ends with every record listed and the first entry selected, stored values applied", async ({ server, newPage }) => {
  const page = await newPage();
  await page.addInitScript(() => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("ostrel-dictionary-theme", "calm");
      localStorage.setItem("ostrel-dictionary-font-size", "18");
    }
  });
  const requestsBefore = server.requests.length;
  await openLoaded(page);
  assert.equal(await totalOf(page), totalText(TOTAL_RECORDS));
  assert.equal(servedEntries().length, TOTAL_RECORDS);
  assert.equal(await page.locator(".result-card").count(), 250);
  assert.equal(await page.locator(".result-limit").textContent(), "Showing 250 of 127,398 matches. Scroll for more.");
  assert.equal(await page.locator(".result-card").first().getAttribute("class"), "result-card selected");
  const first = servedEntries()[0];
  assert.equal(await page.locator(".result-card.selected .result-word").textContent(), first.headword);
  assert.equal(await paneTitle(page), first.headword);
  const dataRequests = server.requests.slice(requestsBefore).filter((path) => path.endsWith(".json"));
  assert.equal(dataRequests.length, 9);
  assert.equal(await page.locator("main").getAttribute("class"), "app-shell theme-calm");
  assert.match((await page.locator("main").getAttribute("style")) ?? "", /--reading-size:\s*18px/);
  assert.equal(await page.evaluate(() => localStorage.getItem("ostrel-dictionary-recent")), null);
});

test("typing a Latin word ranks its headword first, as the search rules say", async ({ newPage }) => {
  const page = await newPage();
  await openLoaded(page);
  const word = entriesOf("english-sgaw")[1000].headword;
  await page.locator(SEARCH).pressSequentially(word, { delay: 20 });
  const expected = expectedResults(word);
  await waitForTotal(page, totalText(expected.length));
  assert.ok(expected.length < servedEntries().length);
  const words = await cardWords(page);
  assert.equal(words[0], expected[0].headword);
  assert.equal(words.length, Math.min(250, expected.length));
  assert.equal(await page.locator(".result-card.selected .result-word").textContent(), expected[0].headword);
  assert.equal(await page.locator(".clear-search").count(), 1);
});

test("a Myanmar-script query follows the search language", async ({ newPage }) => {
  const page = await newPage();
  await openLoaded(page);
  const burmese = entriesOf("medical").find((entry) => entry.burmese !== undefined)?.burmese;
  assert.ok(burmese, "the medical terms hold Burmese words");
  await page.locator(SEARCH).pressSequentially(burmese);
  const all = expectedResults(burmese);
  await waitForTotal(page, totalText(all.length));
  assert.ok(all.length > 0);
  assert.equal((await cardWords(page))[0], all[0].headword);

  await page.locator("select").selectOption("english");
  const english = expectedResults(burmese, { searchLanguage: "english" });
  await waitForTotal(page, totalText(english.length));
  await page.locator("select").selectOption("burmese");
  await waitForTotal(page, totalText(expectedResults(burmese, { searchLanguage: "burmese" }).length));
});

test("a dictionary button narrows the list, names it and is remembered", async ({ newPage }) => {
  const page = await newPage();
  await openLoaded(page);
  await page.locator(".dictionary-nav-item", { hasText: "Ostrel Medical" }).click();
  await waitForTotal(page, totalText(entriesOf("medical").length));
  assert.equal(await page.locator(".results-head p").textContent(), "Ostrel Medical");
  assert.equal(await page.locator(SEARCH).getAttribute("placeholder"), "Search ostrel medical...");
  assert.equal(await page.locator(".result-card.selected .result-word").textContent(), entriesOf("medical")[0].headword);
  assert.equal(await page.evaluate(() => localStorage.getItem("ostrel-dictionary-source")), "medical");
});

test("saved and recent words, theme and dictionary survive a reload", async ({ newPage }) => {
  const page = await newPage();
  await openLoaded(page);
  const [, second, third] = servedEntries();
  await page.locator(".result-card").nth(1).click();
  await page.locator(".result-card").nth(2).click();
  await page.getByText("Save word", { exact: true }).click();
  await page.getByText("Reading settings").click();
  await page.locator(".theme-option", { hasText: "Paper" }).click();
  await page.getByLabel("Increase text size").click();
  await page.keyboard.press("Escape");
  await page.locator(".dictionary-nav-item", { hasText: "Ostrel Thesaurus" }).click();

  await page.reload();
  await page.locator(".result-total", { hasText: / results$/ }).waitFor({ timeout: LOAD_TIMEOUT_MS });
  assert.equal(await totalOf(page), totalText(entriesOf("thesaurus").length));
  assert.equal(await page.locator(".dictionary-nav-item.active").textContent(), "Ostrel Thesaurus");
  assert.equal(await page.locator(".nav-item.active").textContent(), "Browse dictionary");
  assert.equal(await page.locator(SEARCH).inputValue(), "");
  assert.equal(await page.locator("main").getAttribute("class"), "app-shell theme-paper");
  assert.match((await page.locator("main").getAttribute("style")) ?? "", /--reading-size:\s*17px/);
  assert.equal(await page.locator(".nav-count").textContent(), "1");

  await page.locator(".dictionary-nav-item", { hasText: "All dictionaries" }).click();
  await page.locator(".nav-item", { hasText: "Saved words" }).click();
  assert.deepEqual(await cardWords(page), [third.headword]);
  await page.locator(".nav-item", { hasText: "Recent" }).click();
  assert.deepEqual(await cardWords(page), [third.headword, second.headword]);
  assert.equal(await page.locator(".results-head h1").textContent(), "Recently viewed");
});

test("Ctrl+K focuses the search box behind an open dialog; Escape closes both dialogs", async ({ newPage }) => {
  const page = await newPage();
  await openLoaded(page);
  await page.getByText("Reading settings").click();
  await page.keyboard.press("Control+k");
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Search dictionary");
  assert.equal(await page.getByRole("dialog").count(), 1);
  await page.keyboard.press("Tab");
  await page.getByText("About the dictionary").focus();
  await page.keyboard.press("Enter");
  assert.equal(await page.getByRole("dialog").count(), 2);
  await page.keyboard.press("Escape");
  assert.equal(await page.getByRole("dialog").count(), 0);
});

test("Copy puts the entry on the clipboard and shows Copied for a moment", async ({ server, newPage }) => {
  const page = await newPage({ permissions: ["clipboard-read", "clipboard-write"] });
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.origin });
  await openLoaded(page);
  await page.locator(".definition-actions button", { hasText: "Copy" }).click();
  await page.locator(".definition-actions button", { hasText: "Copied" }).waitFor({ timeout: 1000 });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), entryCopyText(servedEntries()[0]));
  await page.locator(".definition-actions button", { hasText: /^Copy$/ }).waitFor({ timeout: 3000 });
});

test("scrolling the list brings in the next page, on wide and on narrow screens", async ({ newPage }) => {
  const wide = await newPage({ viewport: { width: 1280, height: 800 } });
  await openLoaded(wide);
  await wide.locator(".result-list").evaluate((list) => list.scrollTo(0, list.scrollHeight));
  await wide.locator(".result-card").nth(499).waitFor({ timeout: 10_000 });
  // The page's cards come in steps: wait until the list holds as many as the line counts.
  await wide.waitForFunction(
    () =>
      document.querySelectorAll(".result-card").length ===
      Number(document.querySelector(".result-limit")?.textContent?.match(/^Showing ([\d,]+) of/)?.[1].replace(/,/g, "")),
    undefined,
    { timeout: 10_000 },
  );
  // The scroll event and the observer may both report before the next render: one page each.
  const shown = await wide.locator(".result-card").count();
  assert.ok(shown === 500 || shown === 750, `${shown} cards`);
  assert.equal(
    await wide.locator(".result-limit").textContent(),
    `Showing ${shown} of ${servedEntries().length.toLocaleString("en-US")} matches. Scroll for more.`,
  );
  // Scroll anchoring would keep the load-more line in view and pull in page after page.
  await wide.waitForTimeout(1500);
  const later = await wide.locator(".result-card").count();
  assert.ok(later <= 750, `${later} cards a moment after one scroll to the end`);

  const narrow = await newPage({ viewport: { width: 390, height: 844 } });
  await openLoaded(narrow);
  await narrow.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await narrow.locator(".result-card").nth(499).waitFor({ timeout: 10_000 });
});

const BROKEN_GEO: { name: string; status?: number; body?: string }[] = [
  { name: "not JSON", body: "{ this is not json" },
  { name: "an object", body: '{"word":"river"}' },
  { name: "a null element", body: '[{"word":"river"},null]' },
  { name: "missing from the export" },
  { name: "status 404 with a valid array", status: 404, body: '[{"word":"river"}]' },
];

for (const broken of BROKEN_GEO) {
  test(`a data file that is ${broken.name} leaves only its own dictionary empty`, async ({ server, newPage }) => {
    if (broken.body === undefined) server.hide("/assets/geo.json");
    else server.setOverride("/assets/geo.json", { status: broken.status, body: broken.body, contentType: "application/json" });
    const page = await newPage();
    await openLoaded(page);
    assert.equal(await totalOf(page), totalText(servedEntries().length - entriesOf("geo").length));
    await page.locator(".dictionary-nav-item", { hasText: "Geographical & Environmental" }).click();
    await waitForTotal(page, "0 results");
    assert.equal(await page.locator(".empty-state h3").textContent(), "No matching words");
    await page.locator(".dictionary-nav-item", { hasText: "Political Terms" }).click();
    await waitForTotal(page, totalText(entriesOf("political").length));
  });
}

test("without the first dictionary the first Sgaw–English entry is selected", async ({ server, newPage }) => {
  server.hide("/assets/cenglishtoostrel.json");
  const page = await newPage();
  await openLoaded(page);
  assert.equal(await totalOf(page), totalText(servedEntries().length - entriesOf("english-sgaw").length));
  assert.equal(await paneTitle(page), entriesOf("sgaw-english")[0].headword);
});

test("on a narrow screen a card opens the definition view, Results closes it, and the drawer works", async ({ newPage }) => {
  const page = await newPage({ viewport: { width: 390, height: 844 } });
  await openLoaded(page);
  const pane = page.locator(".definition-pane");
  assert.equal(await pane.isVisible(), false);
  await page.locator(".result-card").nth(3).click();
  assert.equal(await pane.getAttribute("class"), "definition-pane definition-open");
  assert.equal(await pane.isVisible(), true);
  assert.equal(await page.locator(".definition-pane h2").textContent(), servedEntries()[3].headword);
  await page.getByText("Results", { exact: true }).click();
  assert.equal(await pane.isVisible(), false);

  await page.getByLabel("Open navigation").click();
  assert.equal(await page.locator(".sidebar").getAttribute("class"), "sidebar sidebar-open");
  await page.locator(".scrim").click({ position: { x: 380, y: 400 } });
  assert.equal(await page.locator(".sidebar").getAttribute("class"), "sidebar");
});
