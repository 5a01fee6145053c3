import { describe, expect, it } from "vitest";
import { encodeText, entryAt, foldedTexts, headwordKey, holdsByte, joinedValues, keyRange, KEYS, searchIndex } from "@/lib/search-index";
import { buildEntry, DICTIONARY_SOURCES } from "@/lib/sources";

describe("encodeText", () => {
  it.each<[string, string, string | undefined]>([
    ["ASCII stays", "abc 1-2", "abc 1-2"],
    ["Myanmar moves to the upper half", "\u1000\u1039\u107F", "\u0080\u00B9\u00FF"],
    ["empty", "", ""],
    ["U+0000 has no form", "a\u0000", undefined],
    ["Latin-1 letters have none", "caf\u00E9", undefined],
    ["nor Myanmar beyond U+107F", "\u1080", undefined],
    ["nor Greek", "\u03B1", undefined],
  ])("%s", (_name, text, encoded) => {
    expect(encodeText(text)).toBe(encoded);
  });
});

describe("entryAt", () => {
  // Entries 1 and 3 are empty; 0 holds [0, 4), 2 holds [4, 9), 4 holds [9, 12).
  const starts = Int32Array.from([0, 4, 4, 9, 9, 12]);
  it.each([
    [0, 0], [3, 0], [4, 2], [8, 2], [9, 4], [11, 4],
  ])("offset %i lies in entry %i, from any earlier start", (at, entry) => {
    for (let from = 0; from <= entry; from++) expect(entryAt(starts, at, from)).toBe(entry);
  });

  it("finds entries far ahead as well as near", () => {
    const many = Int32Array.from({ length: 1002 }, (_, i) => i * 3);
    expect(entryAt(many, 2998, 0)).toBe(999);
    expect(entryAt(many, 2998, 995)).toBe(999);
  });
});

describe("the joined values", () => {
  const [water, cafe] = [
    buildEntry(DICTIONARY_SOURCES[2], { English: "Water", "Word Class": "n", Ostrel: "\u1011\u1036" }, 0),
    buildEntry(DICTIONARY_SOURCES[2], { English: "caf\u00E9" }, 1),
  ];

  it("hold each value after a separator and close each entry, leaving plain entries out", () => {
    const index = searchIndex([water, cafe]);
    const texts = foldedTexts(index);
    expect(texts.plainPositions).toEqual([1]);
    const all = joinedValues(index);
    expect(all.text).toBe("\u0000water\u0000n\u0000\u0091\u00B6\u0000");
    expect([...all.starts]).toEqual([0, all.text.length, all.text.length]);
    expect([...all.valueStarts]).toEqual([1, 7, 9]);
    expect([...all.valueFrom]).toEqual([0, 3, 3]);
    // The two English values, then the East Pwo one.
    expect([...all.valueKeys].map((k) => KEYS[k])).toEqual(["english", "english", "eastPwo"]);
    const holds = (entry: number, char: string) => holdsByte(all, entry, char.charCodeAt(0));
    expect(["w", "n", "\u0091", "\u00B6", "\u0000"].map((c) => holds(0, c))).toEqual([true, true, true, true, true]);
    expect(["x", "\u0092", "c"].map((c) => holds(0, c))).toEqual([false, false, false]);
    expect(holds(1, "c")).toBe(false);
  });
});

describe("the headword order", () => {
  it("orders entries by the first two units of their folded headwords, equal keys in data order", () => {
    const words = ["Beta", "alpha", "b", "", "al", "ALPS", "\u1011\u1036"];
    const entries = words.map((word, i) => buildEntry(DICTIONARY_SOURCES[6], { word, meaning: "x" }, i));
    const { order, keys } = foldedTexts(searchIndex(entries)).headwords;
    // An empty headword reads "Untitled".
    expect([...order].map((i) => entries[i].headword)).toEqual(["alpha", "al", "ALPS", "b", "Beta", "Untitled", "\u1011\u1036"]);
    expect([...keys]).toEqual([...keys].sort((a, b) => a - b));
    expect(keyRange(keys, headwordKey("al"), headwordKey("al"))).toEqual([0, 3]);
    expect(keyRange(keys, headwordKey("b"), headwordKey("b") + 0xffff)).toEqual([3, 5]);
    expect(keyRange(keys, headwordKey("zz"), headwordKey("zz"))).toEqual([6, 6]);
  });
});
