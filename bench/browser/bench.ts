// Browser timings of the dictionary screen with the full data, in headless
// chromium against out/ on loopback. Prints medians; it asserts nothing.
//
//   node_modules/.bin/tsx bench/browser/bench.ts [loads] [keystroke repeats]
//
// 1. Navigation to the end of loading: from the navigation's start to the
//    moment the total first reads "N results" (measured inside the page).
// 2. Keystroke to updated list: the box holds all but the last character of
//    a query; from the keydown (or, for text typed without a key, the
//    beforeinput) of that last character to the DOM update that shows the
//    query's total and first result.
import type { Page } from "playwright-core";
import { launchChromium } from "../../tests/support/browser";
import { endWithLaunchers } from "./launchers";
import { startStaticServer } from "../../tests/support/static-server";
import { entriesOf, expectedResults, totalText } from "../../tests/e2e/data";

const LOADS = Number(process.argv[2] ?? 5);
const REPEATS = Number(process.argv[3] ?? 7);

declare global {
  interface Window {
    __loadedAt?: number;
    __keyAt?: number;
    __doneAt?: number;
    __expect?: { total: string; first: string | null };
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Installed before any page script: notes when loading ends, and when the
// list first shows an expected state after a keydown. A plain script text, so
// that no helper of the TypeScript transform leaks into the page.
const INSTRUMENT = `
(() => {
  const check = () => {
    const total = document.querySelector(".result-total")?.textContent ?? "";
    if (window.__loadedAt === undefined && total.endsWith(" results")) window.__loadedAt = performance.now();
    const want = window.__expect;
    if (want && window.__keyAt !== undefined && window.__doneAt === undefined && total === want.total) {
      const first = document.querySelector(".result-card .result-word")?.textContent ?? null;
      if (first === want.first) window.__doneAt = performance.now();
    }
  };
  new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true });
  // A character without a key of its own (Myanmar script here) arrives as text
  // input with no keydown; its beforeinput is then the start.
  const start = (event) => {
    if (window.__expect && window.__keyAt === undefined) window.__keyAt = event.timeStamp;
  };
  window.addEventListener("keydown", start, true);
  window.addEventListener("beforeinput", start, true);
})();
`;

async function loadOnce(page: Page): Promise<number> {
  await page.goto("/");
  await page.waitForFunction(() => window.__loadedAt !== undefined, null, { timeout: 120_000 });
  return page.evaluate(() => window.__loadedAt ?? NaN);
}

async function keystroke(page: Page, query: string): Promise<number> {
  const box = page.locator('input[aria-label="Search dictionary"]');
  const prefix = query.slice(0, -1);
  const before = expectedResults(prefix);
  await page.evaluate(() => {
    window.__expect = undefined;
  });
  await box.fill(prefix);
  await page.waitForFunction((text) => document.querySelector(".result-total")?.textContent === text, totalText(before.length));
  const after = expectedResults(query);
  // A key that changes nothing visible leaves nothing to wait for.
  if (after.length === before.length && after[0] === before[0]) throw new Error(`the last key of ${JSON.stringify(query)} changes no result`);
  await page.evaluate((want) => {
    window.__keyAt = undefined;
    window.__doneAt = undefined;
    window.__expect = want;
  }, { total: totalText(after.length), first: after[0]?.headword ?? null });
  await page.keyboard.type(query.slice(-1));
  await page.waitForFunction(() => window.__doneAt !== undefined, null, { timeout: 30_000 }).catch(async (error: unknown) => {
    const shown = await page.evaluate(() => ({
      box: document.querySelector("input")?.value,
      total: document.querySelector(".result-total")?.textContent,
      first: document.querySelector(".result-card .result-word")?.textContent,
      want: window.__expect,
    }));
    throw new Error(`no expected list after the last key of ${JSON.stringify(query)}: ${JSON.stringify(shown)}`, { cause: error });
  });
  return page.evaluate(() => (window.__doneAt ?? NaN) - (window.__keyAt ?? NaN));
}

/** The shortest beginning of `word`, at least `min` characters long, whose last character changes the results. */
function changingPrefix(word: string, min: number): string {
  const chars = Array.from(word);
  for (let length = Math.min(min, chars.length); length <= chars.length; length++) {
    const query = chars.slice(0, length).join("");
    const before = expectedResults(chars.slice(0, length - 1).join(""));
    const after = expectedResults(query);
    if (after.length !== before.length || after[0] !== before[0]) return query;
  }
  return word;
}

async function main() {
  endWithLaunchers();
  const server = await startStaticServer();
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ baseURL: server.origin, viewport: { width: 1280, height: 800 } });
    await context.addInitScript({ content: INSTRUMENT });
    const page = await context.newPage();

    const loads: number[] = [];
    for (let run = 0; run < LOADS; run++) loads.push(await loadOnce(page));
    console.log(`navigation to end of loading: median ${median(loads).toFixed(0)} ms over ${LOADS} loads (${loads.map((t) => t.toFixed(0)).join(", ")})`);

    const latin = entriesOf("english-sgaw")[1000].headword.slice(0, 4);
    const burmese = changingPrefix(entriesOf("medical").find((entry) => entry.burmese !== undefined)?.burmese ?? "\u1000", 3);
    const queries: [string, string][] = [
      ["first key from an empty box", "a"],
      ["four Latin letters", latin],
      ["Myanmar script", burmese],
      ["a key that leaves nothing", `${latin}\u0192`],
    ];
    await page.locator('input[aria-label="Search dictionary"]').click();
    for (const [label, query] of queries) {
      const times: number[] = [];
      for (let run = 0; run < REPEATS; run++) times.push(await keystroke(page, query));
      const count = expectedResults(query).length;
      console.log(`keystroke to updated list, ${label} (${JSON.stringify(query)}, ${count} results): median ${median(times).toFixed(1)} ms over ${REPEATS}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exit(1);
});
