// Start-up cost of the data: parsing the nine files, then building every
// entry with its search values, each file timed around its own build. The
// first run is kept apart: the page builds once, with the engine still cold.
// Where the engine can tell its heap size (the jsc shell), also what the
// entries keep alive once the texts and records are gone. The SHA-256 over
// every entry as JSON (key order included) shows whether a change to the
// build left the entries as they were: compare it before and after.
// Run: npx tsx bench/web/load.bench.ts [runs]
//  or: bash bench/web/jsc.sh bench/web/load.bench.ts [runs]
import { DICTIONARY_SOURCES, type DictionaryEntry } from "../../web/lib/sources";
import { buildFile, median, parseAll, readTexts, time } from "./data";
import { Sha256 } from "./sha256";

const runs = Number(process.argv[2] ?? 7);
const texts = readTexts();
const bytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text), 0);

type Heap = { gc: () => void; size: () => number };
const shell = globalThis as { fullGC?: () => void; gcHeapSize?: () => number };
const heap: Heap | undefined =
  typeof shell.fullGC === "function" && typeof shell.gcHeapSize === "function"
    ? { gc: shell.fullGC, size: shell.gcHeapSize }
    : undefined;

const parseTimes: number[] = [];
const buildTimes: number[] = [];
const perFile = DICTIONARY_SOURCES.map((): number[] => []);
let kept: DictionaryEntry[][] = [];
let heapBefore = 0;
for (let run = 0; run < runs; run++) {
  kept = [];
  heap?.gc();
  heapBefore = heap?.size() ?? 0;
  let files: unknown[][] = [];
  parseTimes.push(time(() => (files = parseAll(texts))));
  let total = 0;
  files.forEach((records, row) => {
    const took = time(() => kept.push(buildFile(DICTIONARY_SOURCES[row], records)));
    perFile[row].push(took);
    total += took;
  });
  buildTimes.push(total);
}
const count = kept.reduce((sum, list) => sum + list.length, 0);

const ms = (value: number) => `${value.toFixed(1)} ms`;
console.log(`data: ${count} records, ${bytes} bytes in 9 files; ${runs} runs`);
console.log(`JSON.parse of the nine files   first ${ms(parseTimes[0])}, median ${ms(median(parseTimes))}, min ${ms(Math.min(...parseTimes))}`);
console.log(`entries + search values        first ${ms(buildTimes[0])}, median ${ms(median(buildTimes))}, min ${ms(Math.min(...buildTimes))}`);
DICTIONARY_SOURCES.forEach((source, row) => {
  console.log(`  ${source.file.padEnd(24)} first ${ms(perFile[row][0]).padStart(9)}, median ${ms(median(perFile[row])).padStart(9)}`);
});
const digest = new Sha256();
for (const list of kept) for (const entry of list) digest.update(JSON.stringify(entry)).update("\n");
console.log(`SHA-256 of every entry as JSON, one to a line: ${digest.hex()}`);
if (heap) {
  // What each part of an entry holds: the parts are replaced by one shared
  // value, one after the other (the entries are not used again; deleting a
  // property would change how the engine lays the objects out), and the heap
  // is read after each.
  const mib = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MiB`;
  heap.gc();
  const held = heap.size() - heapBefore;
  console.log(`heap held by the entries once texts and records are gone: ${mib(held)}`);
  const none = Object.freeze({});
  const parts: [string, (entry: { -readonly [K in keyof DictionaryEntry]: DictionaryEntry[K] }) => void][] = [
    ["search values (fields)", (entry) => (entry.fields = none)],
    ["ids", (entry) => (entry.id = "")],
  ];
  let before = held;
  for (const [name, drop] of parts) {
    for (const list of kept) for (const entry of list) drop(entry);
    heap.gc();
    const now = heap.size() - heapBefore;
    console.log(`  of which ${name.padEnd(24)} ${mib(before - now)}`);
    before = now;
  }
  console.log(`  the rest (entry objects, texts)   ${mib(before)}`);
}
