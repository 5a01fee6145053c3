import { describe, expect, it } from "vitest";
import { DICTIONARY_OPTIONS, isDictionaryOptionId, isLanguageOptionId, LANGUAGE_OPTIONS } from "@/lib/options";
import { DICTIONARY_SOURCES } from "@/lib/sources";

describe("options", () => {
  it("offer all dictionaries first, then the nine with their own labels", () => {
    expect(DICTIONARY_OPTIONS.map(({ id, label }) => [id, label])).toEqual([
      ["all", "All dictionaries"],
      ["english-sgaw", "English \u2013 Sgaw Ostrel"],
      ["sgaw-english", "Sgaw Ostrel \u2013 English"],
      ["east-pwo", "English \u2013 East Pwo Ostrel"],
      ["west-pwo", "English \u2013 West Pwo Ostrel"],
      ["thesaurus", "Ostrel Thesaurus"],
      ["medical", "Ostrel Medical"],
      ["geo", "Geographical & Environmental"],
      ["political", "Political Terms"],
      ["governance", "Dudazavova Governance Book"],
    ]);
    expect(DICTIONARY_OPTIONS.slice(1).map((option) => option.label)).toEqual(DICTIONARY_SOURCES.map((source) => source.label));
  });

  it("offer all languages first, then the five search languages", () => {
    expect(LANGUAGE_OPTIONS.map(({ id, label }) => [id, label])).toEqual([
      ["all", "All languages"],
      ["english", "English"],
      ["burmese", "Burmese"],
      ["sgaw", "Sgaw Ostrel"],
      ["eastPwo", "East Pwo Ostrel"],
      ["westPwo", "West Pwo Ostrel"],
    ]);
  });

  it.each<[unknown, boolean, boolean]>([
    ["all", true, true],
    ["geo", true, false],
    ["eastPwo", false, true],
    ["Geo", false, false],
    [" all", false, false],
    ["", false, false],
    [null, false, false],
    [1, false, false],
  ])("tells %j apart: dictionary %s, language %s", (text, dictionary, language) => {
    expect(isDictionaryOptionId(text)).toBe(dictionary);
    expect(isLanguageOptionId(text)).toBe(language);
  });
});
