/**
 * Loading the nine data files into the one entry list that the page searches.
 *
 * The screen runs `loadSources` once as an effect with no inputs and sets its three pieces of loading state
 * together in the callback, which React renders as one update:
 *
 *   useEffect(() => loadSources(({ entries, selectedEntry }) => {
 *     setEntries(entries);
 *     setSelectedEntry(selectedEntry);
 *     setLoading(false);
 *   }), []);
 *
 * The callback runs once, after the last file has settled, and never after the returned cleanup has run.
 * The first entry is handed over as the selection directly: it must not go through the recent list.
 */
import { clockNow, markFile, markMoment, measureFile } from "./marks";
import { decodeBody, entriesOf, parseRecords } from "./file-records";
import { offerBodiesIndex, startBodiesHandOver, type BodiesHandOver } from "./index-thread";
import { DICTIONARY_SOURCES, type DictionaryEntry, type DictionarySource } from "./sources";

/** The page's fetch, reduced to what loading uses; tests pass their own. */
export type FetchFile = (path: string) => Promise<Response>;

/** The web view's plain fetch: GET, no headers or body of our own, no time limit. Looked up at call time. */
const pageFetch: FetchFile = (path) => fetch(path);

/**
 * Finished entry lists by file name, for the life of the document (it outlives the screen).
 * Only complete lists go in, and a file that failed leaves no trace, so a later set-up asks for it again.
 * It holds the very lists it hands out; they are read-only for that reason.
 */
export const entryCache = new Map<string, readonly DictionaryEntry[]>();

/** The path of a data file on the application origin. */
export function sourcePath(source: DictionarySource): string {
  return `/assets/${source.file}`;
}

/**
 * The body's records. With a hand-over, the body is read as bytes, decoded here for this thread's own
 * parse, and then handed to the index worker without a copy.
 */
async function bodyRecords(response: Response, file: string, handOver?: BodiesHandOver): Promise<unknown[]> {
  let text: string;
  if (handOver === undefined) text = await response.text();
  else {
    const body = await response.arrayBuffer();
    text = decodeBody(body);
    handOver.give(file, body);
  }
  markFile("body", file);
  return parseRecords(text, file, () => markFile("parsed", file));
}

/**
 * Every element of a file as an entry, in array order; a null element costs the whole file. The build is
 * timed around itself and left as a measure: between the file's parse and its build other files' work can run.
 *
 * It runs in one piece. Built in slices with a turn of the event loop between them, the files took longer to
 * load in the window, not less: every turn let it paint a frame of the loading screen's animation, which cost
 * more than the arriving pieces gained.
 */
function buildEntries(source: DictionarySource, records: readonly unknown[]): DictionaryEntry[] {
  const start = clockNow();
  const entries = entriesOf(source, records);
  measureFile("build", source.file, start);
  return entries;
}

function request(source: DictionarySource, fetchFile: FetchFile): Promise<Response> {
  markFile("fetch", source.file);
  return fetchFile(sourcePath(source));
}

/** What one loading run shares among its files. */
export interface LoadRun {
  /** Where the bodies go on to, for the search's index. */
  readonly handOver?: BodiesHandOver;
  /** Requests already in flight, by file name, answered from before the run began. */
  readonly started?: ReadonlyMap<string, Promise<Response>>;
}

/**
 * The nine requests, and the index worker, started as soon as the page's script is evaluated rather than
 * when the screen has been rendered: the transfer then runs during the page's boot. The first loading run
 * takes them over; nothing else reads them. Only in a page (not where the script is merely imported), and
 * only while the page's fetch is still the one they were made with.
 */
interface EarlyStart {
  readonly fetch: typeof fetch;
  readonly run: LoadRun;
}

function startEarly(): EarlyStart | undefined {
  if (typeof document === "undefined" || typeof fetch !== "function") return undefined;
  const started = new Map<string, Promise<Response>>();
  for (const source of DICTIONARY_SOURCES) {
    const response = request(source, pageFetch);
    // A failure is the run's to see; until it takes the request over, nobody waits for it.
    response.catch(() => {});
    started.set(source.file, response);
  }
  return { fetch, run: { handOver: startBodiesHandOver(), started } };
}

let early: EarlyStart | undefined = startEarly();

/** The early requests for a run with the page's own fetch, once; else a run of its own. */
function takeRun(fetchFile: FetchFile, startHandOver: () => BodiesHandOver | undefined): LoadRun {
  const taken = early;
  early = undefined;
  if (taken !== undefined && fetchFile === pageFetch && typeof fetch === "function" && fetch === taken.fetch) return taken.run;
  taken?.run.handOver?.stop();
  return { handOver: startHandOver() };
}

/**
 * One dictionary's entries, from the cache or from its file. Rejects with an `Error` whose message says why;
 * the caller drops it. Only the status decides whether the body is read: the content type and headers are
 * ignored, and the body is decoded as UTF-8 whatever they say.
 */
export async function loadSourceFile(
  source: DictionarySource,
  fetchFile: FetchFile = pageFetch,
  { handOver, started }: LoadRun = {},
): Promise<readonly DictionaryEntry[]> {
  const cached = entryCache.get(source.file);
  if (cached) return cached;

  const { file } = source;
  const response = await (started?.get(file) ?? request(source, fetchFile));
  markFile("response", file);
  if (response.status < 200 || response.status > 299) {
    throw new Error(`Could not load ${file}`);
  }
  // text() (or the decoder) reads the body as UTF-8 whatever the headers say; JSON.parse then rejects what
  // is not JSON, e.g. the main document that the host answers for a file it does not hold. The same as
  // json(), with the moment the body is in hand told apart from the parse.
  const entries = buildEntries(source, await bodyRecords(response, file, handOver));
  markFile("normalised", file);

  // A second set-up of the screen may have loaded the same file meanwhile; keep handing out one list.
  const settled = entryCache.get(source.file);
  if (settled) return settled;
  entryCache.set(source.file, entries);
  return entries;
}

/**
 * All dictionaries joined in table order, whatever order their files arrive in. Every request is started
 * before any is awaited, and a failing file contributes an empty list without touching the others.
 */
export async function loadAllSources(
  fetchFile: FetchFile = pageFetch,
  sources: readonly DictionarySource[] = DICTIONARY_SOURCES,
): Promise<DictionaryEntry[]> {
  return joined(await loadLists(fetchFile, sources));
}

/** Each source's list, in the order of `sources`; empty for a file that failed. */
function loadLists(
  fetchFile: FetchFile,
  sources: readonly DictionarySource[],
  run?: LoadRun,
): Promise<(readonly DictionaryEntry[])[]> {
  return Promise.all(
    sources.map((source) => loadSourceFile(source, fetchFile, run).catch((): readonly DictionaryEntry[] => [])),
  );
}

function joined(lists: readonly (readonly DictionaryEntry[])[]): DictionaryEntry[] {
  return ([] as DictionaryEntry[]).concat(...lists);
}

/** What the screen receives when loading has settled. */
export interface LoadedDictionaries {
  /** Every entry, dictionaries in table order, each in file order; empty when every file failed. */
  entries: DictionaryEntry[];
  /** The first entry, or null when there is none. */
  selectedEntry: DictionaryEntry | null;
}

/**
 * One loading run. Returns the cleanup that sets the run's cancelled flag: requests in flight are not
 * stopped and still fill `entryCache`, but `deliver` is then never called.
 *
 * Where the web view has workers, the search's index worker starts with the run and is given each body as
 * it is read; once all have settled it is told the files of the joined list and makes the index from its
 * own entries while this thread shows the list (the preparation takes it up, see search.ts).
 */
export function loadSources(
  deliver: (loaded: LoadedDictionaries) => void,
  fetchFile: FetchFile = pageFetch,
  startHandOver: () => BodiesHandOver | undefined = startBodiesHandOver,
): () => void {
  let cancelled = false;
  const run = takeRun(fetchFile, startHandOver);
  const { handOver } = run;
  void loadLists(fetchFile, DICTIONARY_SOURCES, run).then((lists) => {
    if (cancelled) return handOver?.stop();
    const entries = joined(lists);
    markMoment("entries-ready");
    if (handOver !== undefined) {
      const files = DICTIONARY_SOURCES.flatMap((source, s) => (lists[s].length > 0 ? [{ file: source.file, count: lists[s].length }] : []));
      handOver.join(files);
      offerBodiesIndex(entries, handOver);
    }
    deliver({ entries, selectedEntry: entries[0] ?? null });
  });
  return () => {
    cancelled = true;
  };
}
