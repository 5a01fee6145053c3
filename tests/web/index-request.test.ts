import { describe, expect, it } from "vitest";
import { addRequest, indexRequest } from "@/lib/index-request";
import { foldedTexts, searchIndex, TextsBuilder } from "@/lib/search-index";
import { buildEntry, DICTIONARY_SOURCES } from "@/lib/sources";

describe("the entries handed to the index worker", () => {
  // Entries with no values under some keys, several under one, values that
  // have no one-byte form, Myanmar script and an empty headword.
  const records: [number, object][] = [
    [0, { word: "Water", verb: "n", meaning: "\u1011\u1036 \u1065\u103A" }],
    [2, { English: "caf\u00E9", "Word Class": "n", Ostrel: "x" }],
    [6, { word: "", meaning: "untitled thing" }],
    [3, { english: "Rain", myanmar: "\u1019\u102D\u102F\u1038", pwo: "\u1011\u102C" }],
    [8, { word: "\u03B1lpha", meaning: "greek" }],
  ];
  const entries = Array.from({ length: 23 }, (_, i) => {
    const [row, record] = records[i % records.length];
    return buildEntry(DICTIONARY_SOURCES[row], record, i);
  });

  it.each([1, 4, 23])("in pieces of %i make the texts that this thread makes", (size) => {
    const builder = new TextsBuilder(entries.length);
    const headwords: string[] = [];
    for (let from = 0; from < entries.length; from += size) {
      const to = Math.min(entries.length, from + size);
      // Through a copy, as a message would carry it.
      addRequest(structuredClone(indexRequest(entries, from, to, "en-US")), builder, headwords);
    }
    expect(headwords).toEqual(entries.map((entry) => entry.headword));
    expect(builder.finish()).toEqual(foldedTexts(searchIndex(entries.slice())));
  });
});
