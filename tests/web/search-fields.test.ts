import { describe, expect, it } from "vitest";
import { buildSearchFields, type SearchableFields } from "@/lib/search-fields";

describe("buildSearchFields", () => {
  it("keeps the keys in language order and the values in field order, folded", () => {
    const fields: SearchableFields = {
      westPwo: "W",
      eastPwo: "E",
      example: "Ex",
      pronunciation: "P",
      definition: "D",
      sgaw: "S\u1065\u103A",
      burmese: "\u1025\u102E",
      exampleTranslation: "XT",
      englishDefinition: "ED",
      partOfSpeech: "Noun",
      english: "En",
    };
    const result = buildSearchFields(fields);
    expect(Object.keys(result)).toEqual(["english", "burmese", "sgaw", "eastPwo", "westPwo"]);
    expect(result).toEqual({
      english: ["en", "noun", "ed", "xt"],
      burmese: ["\u1026"],
      sgaw: ["s\u102C\u103A", "d", "p", "ex"],
      eastPwo: ["e", "ex"],
      westPwo: ["w"],
    });
  });

  it.each<[string, SearchableFields, object]>([
    ["word class alone still gives english", { partOfSpeech: "word" }, { english: ["word"] }],
    ["equal texts are kept twice", { english: "Law", englishDefinition: "law", partOfSpeech: "term" }, { english: ["law", "term", "law"] }],
    ["example feeds sgaw and eastPwo", { partOfSpeech: "word", eastPwo: "e", example: "x" }, { english: ["word"], sgaw: ["x"], eastPwo: ["e", "x"] }],
    ["no example, no sgaw key", { partOfSpeech: "word", eastPwo: "e" }, { english: ["word"], eastPwo: ["e"] }],
    ["empty texts are left out", { partOfSpeech: "n", burmese: "", sgaw: "" }, { english: ["n"] }],
    ["a value folding to nothing is left out", { partOfSpeech: "n", westPwo: "  " }, { english: ["n"] }],
    ["nothing at all", {}, {}],
    ["word class alone, with empty English fields", { partOfSpeech: "Noun", english: "", exampleTranslation: "" }, { english: ["noun"] }],
    ["word class folding to nothing, no english key", { partOfSpeech: " " }, {}],
  ])("%s", (_name, fields, expected) => {
    expect(buildSearchFields(fields)).toEqual(expected);
  });

  it("gives entries with the same lone word class lists that no one can change", () => {
    const first = buildSearchFields({ partOfSpeech: "Verb" });
    const second = buildSearchFields({ partOfSpeech: "Verb", burmese: "b" });
    expect(() => (first.english as string[]).push("x")).toThrow(TypeError);
    expect(second.english).toEqual(["verb"]);
    expect(buildSearchFields({ partOfSpeech: "Verb", english: "Run" }).english).toEqual(["run", "verb"]);
  });

  it("reads no other field", () => {
    const fields = { partOfSpeech: "n", headword: "H", source: "S", id: "x-1", sourceId: "x" } as SearchableFields;
    expect(buildSearchFields(fields)).toEqual({ english: ["n"] });
  });
});
