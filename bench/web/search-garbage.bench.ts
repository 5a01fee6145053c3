// What each search leaves behind in the script engine: the 200 queries of the
// window's memory benchmark (beginnings of one to six characters of Latin
// headwords and Myanmar words, the two scripts in turn), each answered as the
// screen answers it: the count, the first RESULT_PAGE_SIZE results and every
// shown card's summary segment. Only meaningful in the jsc shell, whose
// collector this drives; run through bench/web/garbage.sh, which reads the
// collector's log: the bytes allocated between the two collections around
// each search, and the live heap after every round.
import { RESULT_PAGE_SIZE, prepareSearch, searchResults, type SearchInputs } from "../../web/lib/search";
import { entrySummary, summarySegment } from "../../web/lib/summary";
import { normaliseAll, parseAll, readTexts } from "./data";

declare function fullGC(): void;
declare function gcHeapSize(): number;

const rounds = Number(process.argv[2] ?? 2);
const texts = readTexts();
const files = parseAll(texts);
const entries = normaliseAll(files);
prepareSearch(entries);

const isMyanmar = (text: string) => /^[\u1000-\u109f]+$/u.test(text);
const records = (row: number) => files[row] as Record<string, unknown>[];
const latin = records(0)
  .map((record) => record.word)
  .filter((word): word is string => typeof word === "string" && /^[A-Za-z]{6,}$/.test(word));
const myanmar = records(3)
  .map((record) => (typeof record.myanmar === "string" ? record.myanmar.trim() : ""))
  .filter((word) => isMyanmar(word) && [...word].length >= 6);
const spread = (list: string[], parts: number) => list.filter((_, k) => k % Math.max(1, Math.floor(list.length / parts)) === 0);
const words = [spread(latin, 97), spread(myanmar, 89)];
const queries: string[] = [];
while (queries.length < 200) {
  for (const list of words) {
    const word = list[queries.length % list.length];
    queries.push([...word].slice(0, 1 + (queries.length % 6)).join(""));
  }
}

const input = (deferredQuery: string): SearchInputs => ({
  entries, dictionaryFilter: "all", viewMode: "browse", savedIds: [], recentIds: [], searchLanguage: "all", deferredQuery,
});

/** One search as the screen makes it: the count, the first page, its cards' summaries. */
function search(query: string): number {
  const list = searchResults(input(query));
  let characters = 0;
  for (const entry of list.take(RESULT_PAGE_SIZE)) characters += summarySegment(entrySummary(entry))?.length ?? 0;
  return list.count + characters;
}

const mib = (bytes: number) => (bytes / 1048576).toFixed(1);
fullGC();
console.log(`loaded: live heap ${mib(gcHeapSize())} MiB`);
for (let round = 0; round < rounds; round++) {
  for (const query of queries.slice(0, 200)) {
    fullGC();
    console.log(`@search ${query}`);
    search(query);
    fullGC();
    console.log("@end");
  }
  fullGC();
  console.log(`after round ${round + 1}: live heap ${mib(gcHeapSize())} MiB`);
}
