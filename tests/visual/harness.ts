// Small helpers for the visual suite: a named-check runner that keeps going
// after a failure, colour and number parsing, and page utilities that read
// computed styles once the page has settled.
import type { Browser, BrowserContext, Page } from "playwright-core";

export class CheckFailure extends Error {}

export function expect(condition: boolean, message: string): void {
  if (!condition) throw new CheckFailure(message);
}

export function expectEqual<T>(actual: T, expected: T, what: string): void {
  expect(Object.is(actual, expected), `${what}: expected ${String(expected)}, got ${String(actual)}`);
}

export function expectNear(actual: number, expected: number, what: string, tolerance = 0.6): void {
  expect(Math.abs(actual - expected) <= tolerance, `${what}: expected ${expected}, got ${actual}`);
}

/** Red, green, blue (0..255) and alpha (0..1) of "#rgb", "#rrggbb" or "#rrggbbaa". */
export function hexChannels(hex: string): number[] {
  let h = hex.replace("#", "");
  if (h.length === 3) h = [...h].map((c) => c + c).join("");
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  return [r, g, b, h.length === 8 ? parseInt(h.slice(6, 8), 16) / 255 : 1];
}

/** The same four channels of a computed colour in rgb(), rgba() or color(srgb ...) form. */
export function channels(computed: string): number[] {
  const srgb = /^color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)(?: \/ ([\d.e-]+))?\)$/.exec(computed);
  if (srgb) return [...srgb.slice(1, 4).map((v) => Number(v) * 255), srgb[4] === undefined ? 1 : Number(srgb[4])];
  const plain = /^rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)$/.exec(computed);
  if (plain) return [...plain.slice(1, 4).map(Number), plain[4] === undefined ? 1 : Number(plain[4])];
  throw new CheckFailure(`unreadable colour ${computed}`);
}

/** A computed colour equals a hexadecimal one (to rounding). */
export function expectColour(actual: string, hex: string, what: string): void {
  const a = channels(actual);
  const e = hexChannels(hex);
  const same = a.every((v, i) => Math.abs(v - e[i]) <= (i === 3 ? 0.01 : 0.6));
  expect(same, `${what}: expected ${hex}, got ${actual}`);
}

/** Pixel sizes of a computed track list such as "340px 440px". */
export function tracks(value: string): number[] {
  return value === "none" ? [] : value.split(" ").map((t) => parseFloat(t));
}

/** The translation of a computed transform ("none" or "matrix(a, b, c, d, e, f)"). */
export function translation(transform: string): { x: number; y: number } {
  if (transform === "none") return { x: 0, y: 0 };
  const m = /^matrix\(([^)]*)\)$/.exec(transform);
  if (!m) throw new CheckFailure(`unexpected transform ${transform}`);
  const v = m[1].split(",").map(Number);
  return { x: v[4], y: v[5] };
}

export interface CheckResult {
  name: string;
  error?: string;
}

/** Runs named checks one after another; a failing check does not stop the others. */
export class Checks {
  readonly results: CheckResult[] = [];

  async run(name: string, body: () => Promise<void>): Promise<void> {
    try {
      await body();
      this.results.push({ name });
      console.log(`  ok   ${name}`);
    } catch (error) {
      const message = error instanceof Error ? (error instanceof CheckFailure ? error.message : error.stack ?? error.message) : String(error);
      this.results.push({ name, error: message });
      console.log(`  FAIL ${name}\n       ${message.replace(/\n/g, "\n       ")}`);
    }
  }

  get failed(): number {
    return this.results.filter((r) => r.error !== undefined).length;
  }

  get passed(): number {
    return this.results.length - this.failed;
  }
}

export interface OpenOptions {
  width: number;
  height: number;
  /** Values put into local storage before the page's script runs. */
  stored?: Record<string, string>;
}

/** A fresh context (its own local storage) and page, not yet navigated. */
export async function newPage(browser: Browser, options: OpenOptions): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ viewport: { width: options.width, height: options.height }, deviceScaleFactor: 1 });
  const stored = options.stored ?? {};
  // tsx compiles the functions handed to page.evaluate with calls to its
  // __name helper, which the page does not have.
  await context.addInitScript("globalThis.__name = (target) => target;");
  await context.addInitScript((values: Record<string, string>) => {
    for (const [key, value] of Object.entries(values)) window.localStorage.setItem(key, value);
  }, stored);
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log(`       page error: ${error.message}`));
  return { context, page };
}

/**
 * Lets the page settle: two frames for layout, then every running colour or
 * slide transition jumps to its end so that computed styles and screenshots
 * show final values. The skeleton shimmer (an animation, not a transition)
 * keeps running.
 */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
    await frame();
    await frame();
    for (const animation of document.getAnimations()) {
      if (animation instanceof CSSTransition) animation.finish();
    }
    await frame();
  });
}

/**
 * Waits until the result list is whole and has stayed the same for some
 * frames. A new search first renders its visible cards and the rest a frame
 * later, and until the deferred query is taken up the old list is shown: a
 * card looked for at once can be one of the old list, or not rendered yet.
 */
export async function settleList(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
    const shape = () => {
      const total = document.querySelector(".result-total")?.textContent ?? "";
      const cards = document.querySelectorAll(".result-card");
      const whole = cards.length >= Math.min(250, Number(total.replace(/\D/g, "")) || 0);
      return `${whole} ${total} ${cards.length} ${cards[0]?.textContent ?? ""}`;
    };
    let last = shape();
    for (let still = 0, i = 0; still < 10 && i < 600; i++) {
      await frame();
      const now = shape();
      still = now === last && now.startsWith("true") ? still + 1 : 0;
      last = now;
    }
  });
}

/** Loads the page and waits until the dictionaries are in and a result is shown. */
export async function openLoaded(page: Page, origin: string): Promise<void> {
  await page.goto(`${origin}/`);
  await page.waitForFunction(
    () => {
      const total = document.querySelector(".result-total")?.textContent ?? "";
      return total !== "" && !total.startsWith("Loading") && document.querySelector(".result-card") !== null;
    },
    undefined,
    { timeout: 120_000 },
  );
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await settle(page);
}

/** Computed values of the first element matching the selector (null when there is none). */
export async function computed(page: Page, selector: string, properties: string[], pseudo?: string): Promise<Record<string, string> | null> {
  return page.evaluate(
    ({ selector, properties, pseudo }) => {
      const element = document.querySelector(selector);
      if (!element) return null;
      const style = getComputedStyle(element, pseudo);
      const values: Record<string, string> = {};
      for (const property of properties) values[property] = style.getPropertyValue(property).trim();
      return values;
    },
    { selector, properties, pseudo },
  );
}

export async function mustCompute(page: Page, selector: string, properties: string[], pseudo?: string): Promise<Record<string, string>> {
  const values = await computed(page, selector, properties, pseudo);
  if (!values) throw new CheckFailure(`no element matches ${selector}`);
  return values;
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export async function box(page: Page, selector: string): Promise<Box> {
  const rect = await page.evaluate((selector) => {
    const element = document.querySelector(selector);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }, selector);
  if (!rect) throw new CheckFailure(`no element matches ${selector}`);
  return rect;
}
