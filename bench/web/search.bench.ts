// Search over every generated entry: the typical queries, each view, with
// every language and with one. Run: npx tsx bench/web/search.bench.ts [runs]
import { foldText } from "../../web/lib/fold";
import type { LanguageOptionId } from "../../web/lib/options";
import { LANGUAGE_KEYS } from "../../web/lib/search-fields";
import { computeResults, prepareSearch, RESULT_PAGE_SIZE, searchResults, type SearchInputs } from "../../web/lib/search";
import { preparation, searchIndex } from "../../web/lib/search-index";
import type { DictionaryEntry } from "../../web/lib/sources";
import { median, normaliseAll, parseAll, readTexts, time } from "./data";

const runs = Number(process.argv[2] ?? 15);
const entries = normaliseAll(parseAll(readTexts()));

function inputs(over: Partial<SearchInputs>): SearchInputs {
  return {
    entries,
    dictionaryFilter: "all",
    viewMode: "browse",
    savedIds: [],
    recentIds: [],
    searchLanguage: "all",
    deferredQuery: "",
    ...over,
  };
}

/** The most frequent folded headword beginning of `length` characters among the entries. */
function commonPrefix(list: readonly DictionaryEntry[], length: number, script: RegExp): string {
  const counts = new Map<string, number>();
  for (const entry of list) {
    const folded = foldText(entry.headword);
    const chars = [...folded];
    if (chars.length < length) continue;
    const prefix = chars.slice(0, length).join("");
    if (!script.test(prefix)) continue;
    counts.set(prefix, (counts.get(prefix) ?? 0) + 1);
  }
  let best = "";
  let most = -1;
  for (const [prefix, count] of counts) if (count > most) [best, most] = [prefix, count];
  return best;
}

const latin = /^[a-z]+$/;
const myanmar = /^[\u1000-\u109f]+$/;
const english = entries.filter((entry) => entry.sourceId === "english-sgaw");
const sgaw = entries.filter((entry) => entry.sourceId === "thesaurus");
// Every shorter query is the beginning of the six-character one, as when typing.
const latinWord = commonPrefix(english, 6, latin);
const myanmarWord = commonPrefix(sgaw, 6, myanmar);
const prefixes = (word: string) => [1, 2, 3, 6].map((n) => [...word].slice(0, n).join(""));

const ids = entries.filter((_, i) => i % 2548 === 0).map((entry) => entry.id).slice(0, 50);

type Case = [string, Partial<SearchInputs>];
const cases: Case[] = [
  ["no query, all dictionaries", {}],
  ["no query, west-pwo", { dictionaryFilter: "west-pwo" }],
  ["saved view (50), no query", { viewMode: "saved", savedIds: ids }],
  ["recent view (50), no query", { viewMode: "recent", recentIds: ids }],
  ["saved view (50), query 'a'", { viewMode: "saved", savedIds: ids, deferredQuery: "a" }],
  ["recent view (50), query 'a'", { viewMode: "recent", recentIds: ids, deferredQuery: "a" }],
];
for (const [word, language] of [[latinWord, "english"], [myanmarWord, "sgaw"]] as const) {
  for (const query of prefixes(word)) {
    for (const searchLanguage of ["all", language] as LanguageOptionId[]) {
      cases.push([`'${query}' (${[...query].length} ch) ${searchLanguage}`, { deferredQuery: query, searchLanguage }]);
    }
  }
}
cases.push(["'zzzzzz' no match, all", { deferredQuery: "zzzzzz" }]);

// A copy that is never prepared: what a query costs while the preparation
// has not yet made the index (every entry compared directly).
const unprepared = entries.slice();
// What the preparation makes once: the headword order and joined values,
// then the collation order (on the page made in a worker).
const foldedOnce = time(() => {
  const work = preparation(searchIndex(entries), false);
  while (!work.next().done);
});
const collatedOnce = time(() => prepareSearch(entries));
console.log(`${entries.length} entries; ${runs} runs per case`);
console.log(`once: headword order and joined values ${foldedOnce.toFixed(1)} ms, collation order ${collatedOnce.toFixed(1)} ms`);
const perLanguage = LANGUAGE_KEYS.map(
  (searchLanguage) => `${searchLanguage} ${time(() => computeResults(inputs({ deferredQuery: "zzzzzz", searchLanguage }))).toFixed(1)} ms`,
);
console.log(`first query per language: ${perLanguage.join(", ")}`);
// "unprepared": the first page of the same case before the preparation.
// "whole list": computeResults, every result in order; "first page": what a
// keystroke costs the screen, the count and the first RESULT_PAGE_SIZE results.
console.log(
  "case".padEnd(44) + "results".padStart(9) + "whole list median".padStart(19) + "max".padStart(8) + "first page median".padStart(19) + "max".padStart(8) + "unprepared".padStart(12) + "max".padStart(8),
);
const figures = (samples: readonly number[]) => median(samples).toFixed(2).padStart(19) + Math.max(...samples).toFixed(2).padStart(8);
// A query that extends a recent one, or repeats it, is answered from where
// that one stood; every sample of a case comes after more queries unlike it
// than the search keeps, so that each is searched afresh, as the first
// query of a word is.
const unlike = ["zzzzzz", "qqqqqq", "xxxxxx", "jjjjjj", "vvvvvv", "kkkkkk"];
const afresh = (query: string) => {
  for (const other of unlike.filter((text) => text !== query)) searchResults(inputs({ deferredQuery: other })).take(RESULT_PAGE_SIZE);
};
const sample = (query: string, run: () => unknown) => {
  afresh(query);
  run();
  const samples: number[] = [];
  for (let k = 0; k < runs; k++) {
    afresh(query);
    samples.push(time(run));
  }
  return figures(samples);
};
for (const [name, over] of cases) {
  const input = inputs(over);
  let count = 0;
  const query = input.deferredQuery;
  const whole = sample(query, () => (count = computeResults(input).length));
  const page = sample(query, () => searchResults(input).take(RESULT_PAGE_SIZE));
  const early = sample(query, () => searchResults({ ...input, entries: unprepared }).take(RESULT_PAGE_SIZE)).slice(7);
  console.log(name.padEnd(44) + String(count).padStart(9) + whole + page + early);
}

// Typing: each word's first page after every key, one character more each
// time, as a user types it (the first key is searched afresh).
console.log("");
console.log("typed, first page after each key".padEnd(44) + "results".padStart(9) + "median".padStart(19) + "max".padStart(8));
for (const [word, language] of [[latinWord, "english"], [myanmarWord, "sgaw"]] as const) {
  for (const searchLanguage of ["all", language] as LanguageOptionId[]) {
    const chars = [...word];
    const steps = chars.map((_, n) => chars.slice(0, n + 1).join(""));
    const samples = steps.map(() => [] as number[]);
    const counts = steps.map(() => 0);
    for (let k = 0; k <= runs; k++) {
      afresh(word);
      steps.forEach((deferredQuery, n) => {
        const took = time(() => {
          const list = searchResults(inputs({ deferredQuery, searchLanguage }));
          list.take(RESULT_PAGE_SIZE);
          counts[n] = list.count;
        });
        // The first round warms up.
        if (k > 0) samples[n].push(took);
      });
    }
    steps.forEach((query, n) => console.log(`'${query}' ${searchLanguage}`.padEnd(44) + String(counts[n]).padStart(9) + figures(samples[n])));
  }
}
