import { afterEach, describe, expect, it } from "vitest";
import { foldText } from "@/lib/fold";
import { stubDefaultLowerCaseLocale } from "./locale-stub";

describe("foldText", () => {
  it.each([
    ["empty", "", ""],
    ["white space alone", " \t\r\n\u3000 ", ""],
    ["capitals and edge spaces", "  Hello World \n", "hello world"],
    ["inner white space kept", "a  \n b", "a  \n b"],
    ["Latin-1 and Greek capitals", "ÀÉÎÕÜ ΑΒΓΔ", "àéîõü αβγδ"],
    ["Cyrillic", "МОСКВА", "москва"],
    ["final sigma in context", "ΟΔΟΣ", "οδος"],
    ["decomposed accent composed", "e\u0301", "\u00E9"],
    ["Sgaw pair replaced", "က\u1065\u103Aခ\u1065\u103A", "က\u102C\u103Aခ\u102C\u103A"],
    ["common pair unchanged", "က\u102C\u103A", "က\u102C\u103A"],
    ["lone U+1065 unchanged", "က\u1065", "က\u1065"],
    ["asat before dot below reordered", "က\u103A\u1037", "က\u1037\u103A"],
    ["dot below before asat unchanged", "က\u1037\u103A", "က\u1037\u103A"],
    ["U+1025 U+102E composed", "\u1025\u102E", "\u1026"],
    ["virama before dot below reordered", "က\u1039\u1037", "က\u1037\u1039"],
    ["U+108D before asat reordered", "က\u108D\u103A", "က\u103A\u108D"],
    ["U+108D before virama reordered", "က\u108D\u1039", "က\u1039\u108D"],
    ["U+108D before dot below reordered", "က\u108D\u1037", "က\u1037\u108D"],
    ["Myanmar marks already in order unchanged", "ကို\u1037\u103A\u108D", "ကို\u1037\u103A\u108D"],
    ["asat and virama, equal classes, unchanged", "က\u103A\u1039", "က\u103A\u1039"],
    ["reordering, then the pair it leaves intact replaced", "\u1065\u103Aက\u103A\u1037", "\u102C\u103Aက\u1037\u103A"],
    ["Latin capitals beside Myanmar text", " Aက\u1065\u103A ", "aက\u102C\u103A"],
    ["pair split by reordering is not replaced", "\u1065\u103A\u1037", "\u1065\u1037\u103A"],
    ["zero-width space at the end kept", "abc\u200B", "abc\u200B"],
    ["zero-width non-joiner at the start kept", "\u200Cabc", "\u200Cabc"],
    ["U+0085 is not trimmed", "\u0085a", "\u0085a"],
    ["dotted capital I grows outside Turkish", "\u0130", "i\u0307"],
  ])("%s", (_name, text, folded) => {
    expect(foldText(text)).toBe(folded);
  });

  it("makes the two Myanmar pairs and the two mark orders meet", () => {
    expect(foldText("မ\u1065\u103A")).toBe(foldText("မ\u102C\u103A"));
    expect(foldText("\u103A\u1037")).toBe(foldText("\u1037\u103A"));
    expect(foldText("\u1025\u102E")).toBe(foldText("\u1026"));
  });

  it("folds a folded text to itself", () => {
    for (const text of ["  Hello ", "\u1065\u103A\u1037", "ÀΣ\u0130", "က\u103A\u1037", "\u200Bx "]) {
      expect(foldText(foldText(text))).toBe(foldText(text));
    }
  });
});

describe("foldText under a Turkish default locale", () => {
  let restore: (() => void) | undefined;
  afterEach(() => restore?.());

  it.each([
    ["capital I becomes dotless", "Istanbul", "\u0131stanbul"],
    ["dotted capital I becomes i", "\u0130zmir", "izmir"],
    ["small i stays", "iz", "iz"],
  ])("%s", (_name, text, folded) => {
    restore = stubDefaultLowerCaseLocale("tr");
    expect(foldText(text)).toBe(folded);
  });
});

describe("lower-casing without the locale where the locale cannot matter", () => {
  it.each(["tr", "az", "lt", "en"])("agrees with %s for every other BMP character", (locale) => {
    const sensitive = new Set([0x49, 0x4a, 0xcc, 0xcd, 0x128, 0x12e, 0x130, 0x307]);
    const differing: string[] = [];
    for (let code = 0; code < 0x10000; code++) {
      if (sensitive.has(code) || (code >= 0xd800 && code < 0xe000)) continue;
      const text = `a${String.fromCharCode(code)}`;
      if (text.toLowerCase() !== text.toLocaleLowerCase(locale)) differing.push(code.toString(16));
    }
    expect(differing).toEqual([]);
  });

  it("still takes the locale for a text holding one of them", () => {
    const restore = stubDefaultLowerCaseLocale("lt");
    try {
      expect(foldText("\u00CC")).toBe("i\u0307\u0300");
      expect(foldText("Mi\u0307")).toBe("mi\u0307");
    } finally {
      restore();
    }
  });
});

describe("Latin-1 text", () => {
  it("is in NFC already, each pair of its characters", () => {
    const changed: string[] = [];
    for (let a = 0; a < 0x100; a++) {
      for (let b = 0; b < 0x100; b++) {
        const text = String.fromCharCode(a, b);
        if (text.normalize("NFC") !== text) changed.push(text);
      }
    }
    expect(changed).toEqual([]);
  });
});

describe("the shortcuts of the fold", () => {
  // Every step in full, in order, with nothing skipped.
  const reference = (text: string) =>
    text.normalize("NFC").replaceAll("\u1065\u103A", "\u102C\u103A").toLocaleLowerCase().trim();
  // Characters that set off each step, their neighbours that do not, and white space.
  const alphabet = ["a", "A", "I", "\u00C0", " ", "\u00A0", "\u0301", "\u0130", "\u1000", "\u1025", "\u102C", "\u102E", "\u1037", "\u1039", "\u103A", "\u1065", "\u108D"];

  it("agree with every step taken in full, for every text of up to three of these characters", () => {
    const differing: string[] = [];
    const texts = [""];
    for (let length = 1; length <= 3; length++) {
      for (const start of texts.filter((text) => [...text].length === length - 1)) {
        for (const next of alphabet) texts.push(start + next);
      }
    }
    for (const text of texts) if (foldText(text) !== reference(text)) differing.push(text);
    expect(differing).toEqual([]);
  });
});
