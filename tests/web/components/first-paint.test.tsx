// The markup that the build renders into the document: the screen with its
// initial state, before any effect has run.
import { renderToStaticMarkup } from "react-dom/server";
import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";
import DictionaryPage from "@/components/DictionaryPage";

function firstPaint(): Document {
  return new JSDOM(renderToStaticMarkup(<DictionaryPage />)).window.document;
}

describe("first paint", () => {
  it("shows the loading screen with the defaults, whatever is stored", () => {
    const doc = firstPaint();
    const root = doc.querySelector("main") as HTMLElement;
    expect(root.className).toBe("app-shell theme-original");
    expect(root.getAttribute("style")).toBe(
      "--paper:#f8fafc;--white:#ffffff;--ink:#142234;--muted:#677384;--line:#e3e8ee;--reading-size:16px",
    );
    expect(doc.querySelector(".nav-item.active")?.textContent).toBe("Browse dictionary");
    expect(doc.querySelector(".nav-count")?.textContent).toBe("0");
    expect(doc.querySelector(".dictionary-nav-item.active")?.textContent).toBe("All dictionaries");
    expect(doc.querySelectorAll(".dictionary-nav-item")).toHaveLength(10);
    expect(doc.querySelector("input")?.getAttribute("placeholder")).toBe("Search all dictionaries...");
    expect(doc.querySelector("input")?.hasAttribute("type")).toBe(false);
    expect(doc.querySelector("kbd")?.textContent).toBe("⌘ K");
    expect((doc.querySelector("select") as HTMLSelectElement).value).toBe("all");
    expect(doc.querySelector(".results-head p")?.textContent).toBe("All dictionaries");
    expect(doc.querySelector(".results-head h1")?.textContent).toBe("Dictionary");
    expect(doc.querySelector(".result-total")?.textContent).toBe("Loading\u2026");
    expect(doc.querySelectorAll(".result-list > .result-skeleton")).toHaveLength(7);
    expect(doc.querySelectorAll(".result-card, .empty-state, .result-limit, .scrim, [role=dialog]")).toHaveLength(0);
    expect(doc.querySelector(".definition-pane")?.className).toBe("definition-pane");
    expect(doc.querySelector(".no-selection h2")?.textContent).toBe("Nothing to show");
    expect(doc.querySelector(".sidebar-footer p")?.textContent).toBe("Offline desktop edition • v1.7.0");
  });

  it("loads the brand emblem eagerly and every other image lazily", () => {
    const images = Array.from(firstPaint().querySelectorAll("img"));
    expect(images.map((image) => [image.getAttribute("alt"), image.getAttribute("width"), image.getAttribute("loading")])).toEqual([
      ["The Ostrel Dictionary", "56", null],
      ["", "76", "lazy"],
    ]);
    for (const image of images) {
      expect(image.getAttribute("src")).toBe("/assets/images/icon.png");
      expect(image.getAttribute("decoding")).toBe("async");
    }
  });
});
