import { afterEach, describe, expect, it, vi } from "vitest";
import { earlyFetchScript, takeEarlyFetch } from "@/lib/early-fetch";

afterEach(() => {
  vi.unstubAllGlobals();
  delete (globalThis as { __ostrelEarlyFetches?: unknown }).__ostrelEarlyFetches;
});

/** Runs the document's inline script against a fetch of the test's own. */
function runScript(paths: string[], answer: (path: string) => Promise<Response>) {
  const asked: unknown[][] = [];
  // The document's global object, as the script names it.
  vi.stubGlobal("self", globalThis);
  vi.stubGlobal("fetch", (...args: unknown[]) => {
    asked.push(args);
    return answer(String(args[0]));
  });
  new Function(earlyFetchScript(paths))();
  return asked;
}

describe("the document's early requests", () => {
  it("start one plain fetch per path, in order, with the path alone", () => {
    const asked = runScript(["/assets/a.json", "/assets/b.json"], () => new Promise(() => {}));
    expect(asked).toEqual([["/assets/a.json"], ["/assets/b.json"]]);
  });

  it("are each handed out once, and nothing is handed out for a path the document never asked for", async () => {
    const response = new Response("[]");
    runScript(["/assets/a.json"], () => Promise.resolve(response));
    expect(takeEarlyFetch("/assets/other.json")).toBeUndefined();
    expect(await takeEarlyFetch("/assets/a.json")).toBe(response);
    expect(takeEarlyFetch("/assets/a.json")).toBeUndefined();
  });

  it("keep a refusal for the one who takes it, and report none while nobody has", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      runScript(["/assets/a.json"], () => Promise.reject(new TypeError("offline")));
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(unhandled).not.toHaveBeenCalled();
      await expect(takeEarlyFetch("/assets/a.json")).rejects.toThrow("offline");
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });

  it("are none when the document made none", () => {
    expect(takeEarlyFetch("/assets/a.json")).toBeUndefined();
  });
});
