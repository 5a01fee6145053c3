// A small sequential test runner for the browser suite: named cases, each
// with its own browser context, a closing "N passed, N failed" line and a
// non-zero exit status on any failure.
import type { Browser, BrowserContext, BrowserContextOptions, Page } from "playwright-core";
import type { StaticServer } from "../support/static-server";

export interface CaseContext {
  browser: Browser;
  server: StaticServer;
  /** A fresh context (own storage) on the server's origin; closed after the case. */
  newPage(options?: BrowserContextOptions): Promise<Page>;
}

type CaseBody = (context: CaseContext) => Promise<void>;

const cases: { name: string; body: CaseBody }[] = [];

export function test(name: string, body: CaseBody): void {
  cases.push({ name, body });
}

/** Runs the cases whose name contains `filter` (all when empty); returns the number of failures. */
export async function runCases(browser: Browser, server: StaticServer, filter = ""): Promise<number> {
  let passed = 0;
  let failed = 0;
  for (const { name, body } of cases) {
    if (filter && !name.includes(filter)) continue;
    const contexts: BrowserContext[] = [];
    const pageErrors: string[] = [];
    const started = Date.now();
    const context: CaseContext = {
      browser,
      server,
      async newPage(options = {}) {
        const browserContext = await browser.newContext({ baseURL: server.origin, ...options });
        contexts.push(browserContext);
        const page = await browserContext.newPage();
        // Any uncaught error or console error (a hydration mismatch, say) fails the case.
        page.on("pageerror", (error) => pageErrors.push(`page error: ${error.message}`));
        page.on("console", (message) => {
          // The browser's own log of a failed response (a served 404) is not the page's error.
          if (message.type() === "error" && !message.text().startsWith("Failed to load resource"))
            pageErrors.push(`console error: ${message.text()}`);
        });
        return page;
      },
    };
    try {
      await body(context);
      if (pageErrors.length > 0) throw new Error(pageErrors.join("\n"));
      passed += 1;
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${error instanceof Error ? (error.stack ?? error.message) : String(error)}`);
    } finally {
      for (const browserContext of contexts) await browserContext.close().catch(() => {});
      server.clearOverrides();
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed;
}
