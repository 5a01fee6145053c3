// Start-up cost of the data: parsing the nine files, then normalising every
// record with its search values. Run: npx tsx bench/web/load.bench.ts [runs]
import { median, normaliseAll, parseAll, readTexts, time } from "./data";

const runs = Number(process.argv[2] ?? 7);
const texts = readTexts();
const bytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text), 0);

const parseTimes: number[] = [];
const normaliseTimes: number[] = [];
let count = 0;
for (let run = 0; run < runs; run++) {
  let files: unknown[][] = [];
  parseTimes.push(time(() => (files = parseAll(texts))));
  normaliseTimes.push(time(() => (count = normaliseAll(files).length)));
}

console.log(`data: ${count} records, ${bytes} bytes in 9 files; ${runs} runs`);
console.log(`JSON.parse of the nine files   median ${median(parseTimes).toFixed(1)} ms  (min ${Math.min(...parseTimes).toFixed(1)})`);
console.log(`normalise + search values      median ${median(normaliseTimes).toFixed(1)} ms  (min ${Math.min(...normaliseTimes).toFixed(1)})`);
