import { describe, expect, it } from "vitest";
import { entryCopyText } from "@/lib/copy-text";
import { isNearListEnd } from "@/lib/load-more";
import { dictionaryLabel, emptyState, loadMoreText, resultTotalText, searchPlaceholder } from "@/lib/screen-text";
import { selectionToSync } from "@/lib/selection";
import { DICTIONARY_SOURCES, buildEntry, type DictionaryEntry, type DictionaryId } from "@/lib/sources";
import { entrySummary, summarySegment } from "@/lib/summary";

function entry(sourceId: DictionaryId, record: Record<string, unknown>, position = 0): DictionaryEntry {
  const source = DICTIONARY_SOURCES.find((row) => row.id === sourceId);
  if (!source) throw new Error(sourceId);
  return buildEntry(source, record, position);
}

describe("entrySummary", () => {
  it.each([
    ["Sgaw to English shows its English", entry("sgaw-english", { word: "w", meaning: "water" }), "water"],
    ["Sgaw to English without English shows nothing", entry("sgaw-english", { word: "w", const: "p" }), undefined],
    ["English to Sgaw shows the Sgaw", entry("english-sgaw", { word: "apple", meaning: "s-apple" }), "s-apple"],
    ["West Pwo before Burmese and English", entry("west-pwo", { word: "e", myanmar: "m", meaning: "wp" }), "wp"],
    ["East Pwo before Burmese", entry("east-pwo", { English: "e", Burmese: "m", Ostrel: "ep" }), "ep"],
    ["thesaurus falls back to its explanation", entry("thesaurus", { meaning: "explained" }), "explained"],
    ["Burmese before English", entry("west-pwo", { word: "e", myanmar: "m" }), "m"],
    ["English last", entry("west-pwo", { word: "e" }), "e"],
    ["nothing at all", entry("west-pwo", {}), undefined],
  ])("%s", (_, value, expected) => {
    expect(entrySummary(value)).toBe(expected);
  });
});

describe("summarySegment", () => {
  it.each([
    ["plain text", "water", "water"],
    ["cut at a colon with its blanks", "water : clear", "water"],
    ["cut at a semicolon", "river;stream", "river"],
    ["a leading separator gives the piece after it", ";  first : second", "first"],
    ["separators in a row", " ;: ; x", "x"],
    ["only separators and white space", " : ;\n\t; ", undefined],
    ["inner line breaks are kept", "two\nlines; more", "two\nlines"],
    ["other Unicode white space goes with the separator", "a\u00a0:\u2003b", "a"],
    ["next line (U+0085) goes with the separator", "a\u0085;\u0085b", "a"],
    ["next line (U+0085) is trimmed from the segment", "\u0085a\u0085", "a"],
    ["next line (U+0085) and separators only", "\u0085;\u0085:", undefined],
    ["zero-width characters are not white space", "\u200ba\u200c ; b", "\u200ba\u200c"],
    ["nothing", undefined, undefined],
  ])("%s", (_, summary, expected) => {
    expect(summarySegment(summary)).toBe(expected);
  });

  it("gives the trimmed first non-empty piece of the cut for every short text of separators, white space and letters", () => {
    // The rule as written: cut at each separator with the white space around
    // it, drop the pieces that are empty once trimmed, take the first.
    const space = "[\\s\\u0085]";
    const cut = (text: string) =>
      text
        .split(new RegExp(`${space}*[:;]${space}*`))
        .map((piece) => piece.replace(new RegExp(`^${space}+|${space}+$`, "g"), ""))
        .find((piece) => piece !== "");
    const symbols = ["a", "b", " ", ":", ";", "\n", "\u0085", "\u00a0", "\u200b", "\u1000"];
    let texts = [""];
    for (let length = 1; length <= 5; length++) {
      texts = texts.flatMap((text) => symbols.map((symbol) => text + symbol));
      const wrong = texts.filter((text) => summarySegment(text) !== cut(text));
      expect(wrong).toEqual([]);
    }
  });
});

describe("entryCopyText", () => {
  it("joins the present values in field order, one line feed apart, without a final one", () => {
    const governance = entry("governance", { word: "head", word_english: "en", meaning: "def", english_meaning: "en def", const: "x" });
    expect(entryCopyText(governance)).toBe("head\nen\nhead\ndef\nen def");
  });

  it("copies a headword twice when the English repeats it, and leaves out class, pronunciation and example", () => {
    const apple = entry("english-sgaw", { word: "apple", verb: "noun", meaning: "line one\nline two", const: "ap" });
    expect(entryCopyText(apple)).toBe("apple\napple\nline one\nline two");
  });

  it("keeps the five translations in their own order", () => {
    const west = entry("west-pwo", { word: "e", myanmar: "m", meaning: "w" });
    const east = entry("east-pwo", { English: "e", Burmese: "m", Ostrel: "p", "Ostrel Example": "ex" });
    expect(entryCopyText(west)).toBe("e\ne\nm\nw");
    expect(entryCopyText(east)).toBe("e\ne\nm\np");
  });
});

describe("selectionToSync", () => {
  const [a, b, c] = [0, 1, 2].map((position) => entry("thesaurus", { word: `w${position}` }, position));

  it.each([
    ["keeps a visible selection", [a, b], b, undefined],
    ["compares by id, not by object", [a, b], { ...b }, undefined],
    ["moves to the first visible result when the selection is not visible", [a, b], c, a],
    ["selects the first result when nothing is selected", [b, c], null, b],
    ["clears the selection when nothing is visible", [], a, null],
    ["leaves no selection alone when nothing is visible", [], null, undefined],
  ])("%s", (_, visible, selected, expected) => {
    expect(selectionToSync(visible as DictionaryEntry[], selected as DictionaryEntry | null)).toBe(expected);
  });
});

describe("screen texts", () => {
  it("lower-cases the dictionary label into the placeholder", () => {
    expect(searchPlaceholder(dictionaryLabel("geo"))).toBe("Search geographical & environmental...");
    expect(searchPlaceholder(dictionaryLabel("all"))).toBe("Search all dictionaries...");
  });

  it("names an unknown dictionary id as all dictionaries", () => {
    expect(dictionaryLabel("nonsense")).toBe("All dictionaries");
  });

  it.each([
    [true, 5, "Loading\u2026"],
    [false, 0, "0 results"],
    [false, 1, "1 results"],
    [false, 127398, "127,398 results"],
  ])("total while loading=%s with %i results", (loading, count, text) => {
    expect(resultTotalText(loading, count)).toBe(text);
  });

  it("groups both numbers of the load-more line", () => {
    expect(loadMoreText(250, 127398)).toBe("Showing 250 of 127,398 matches. Scroll for more.");
  });

  it("takes the empty-state texts from the view alone", () => {
    expect(emptyState("saved")).toEqual({ icon: "bookmark", title: "No saved words yet", text: "Bookmark useful words and they\u2019ll stay here." });
    expect(emptyState("recent").title).toBe("No recently viewed words");
    expect(emptyState("browse")).toEqual({ icon: "search", title: "No matching words", text: "Try another spelling, language, or dictionary." });
  });
});

describe("isNearListEnd", () => {
  it.each([
    [1000, 0, 600, false],
    [1000, 0, 641, true],
    [1000, 0, 640, false],
    [1000, 300, 400, true],
  ])("scrollHeight %i, scrollTop %i, clientHeight %i", (scrollHeight, scrollTop, clientHeight, near) => {
    expect(isNearListEnd({ scrollHeight, scrollTop, clientHeight })).toBe(near);
  });
});
