import { LOCALE_PROBE, type JoinedFile } from "./index-bodies";
import { indexRequest } from "./index-request";
import type { IndexAnswer, IndexMessage } from "./index-worker";
import type { FoldedTexts } from "./search-index";
import type { DictionaryEntry } from "./sources";

/*
 * The search's index made in a worker: the page's thread only folds the
 * headwords and hands the entries over, in pieces small enough to cost no
 * frame, and takes the folded texts and the collation order back whole.
 * Where the web view has no workers, or the worker fails, the caller is told
 * and makes the index itself.
 */

/** Where the build puts the worker's script (bundled from index-worker.ts). */
const WORKER_SCRIPT = "/index-worker.js";

/** Entries handed over in one turn of the event loop. */
const ENTRIES_PER_MESSAGE = 4096;

export function workersAvailable(): boolean {
  return typeof Worker !== "undefined";
}

export interface IndexReceiver {
  readonly onTexts: (texts: FoldedTexts) => void;
  readonly onCollated: (order: Int32Array) => void;
  /** The worker cannot answer (or answered nonsense); nothing more will come. */
  readonly onFailure: () => void;
}

/**
 * Starts the worker over `entries`; the receiver hears of the texts, then of
 * the collation order, or of a failure. The headwords folded on the way are
 * left in `foldedHeadwords`, by position. Returns a function that stops it.
 */
export function indexInWorker(
  entries: readonly DictionaryEntry[],
  schedule: (run: () => void) => void,
  receiver: IndexReceiver,
  foldedHeadwords?: string[],
): () => void {
  const count = entries.length;
  let worker: Worker;
  try {
    worker = new Worker(WORKER_SCRIPT);
  } catch {
    schedule(receiver.onFailure);
    return () => {};
  }
  let stopped = false;
  const stop = () => {
    stopped = true;
    worker.terminate();
  };
  const fail = () => {
    if (stopped) return;
    stop();
    receiver.onFailure();
  };
  worker.onmessage = (event: MessageEvent<IndexAnswer>) => {
    if (stopped) return;
    const answer = event.data;
    if ("texts" in answer && answer.texts.allValues.starts.length === count + 1) receiver.onTexts(answer.texts);
    else if ("collated" in answer && answer.collated.length === count) {
      stop();
      receiver.onCollated(answer.collated);
    } else fail();
  };
  worker.onerror = fail;
  const locale = new Intl.Collator().resolvedOptions().locale;
  const send = (from: number) => {
    if (stopped) return;
    const to = Math.min(count, from + ENTRIES_PER_MESSAGE);
    const request = indexRequest(entries, from, to, locale, foldedHeadwords);
    worker.postMessage(request, [request.lengths.buffer, request.layout.buffer]);
    if (to < count) schedule(() => send(to));
  };
  schedule(() => send(0));
  return () => {
    if (!stopped) stop();
  };
}

/**
 * The index made in a worker from the data files' bodies, started when
 * loading starts: the page gives it each body it reads and, once loading has
 * settled, the files of its joined list; the worker's answers wait here until
 * the preparation takes them.
 */
export interface BodiesHandOver {
  /** Hands a body over to the worker; the buffer is detached from the page. */
  give(file: string, body: ArrayBuffer): void;
  /** The files of the joined list, in its order; a file not given makes the hand-over fail. */
  join(files: readonly JoinedFile[]): void;
  /** Delivers what has come and what comes later; a failure when this is not the same count. Returns a stop. */
  attach(count: number, schedule: (run: () => void) => void, receiver: IndexReceiver): () => void;
  /** Ends the worker and forgets its answers. */
  stop(): void;
}

/** A hand-over of bodies, or undefined where the web view has no workers. */
export function startBodiesHandOver(): BodiesHandOver | undefined {
  if (!workersAvailable()) return undefined;
  let worker: Worker | undefined;
  try {
    worker = new Worker(WORKER_SCRIPT);
  } catch {
    return undefined;
  }
  const given = new Set<string>();
  let joined = -1;
  let texts: FoldedTexts | undefined;
  let collated: Int32Array | undefined;
  let failed = false;
  let listener: (() => void) | undefined;
  const end = () => {
    worker?.terminate();
    worker = undefined;
  };
  const fail = () => {
    failed = true;
    texts = undefined;
    collated = undefined;
    end();
    listener?.();
  };
  worker.onmessage = (event: MessageEvent<IndexAnswer>) => {
    const answer = event.data;
    if ("texts" in answer && answer.texts.allValues.starts.length === joined + 1) texts = answer.texts;
    else if ("collated" in answer && texts !== undefined && answer.collated.length === joined) {
      collated = answer.collated;
      end();
    } else return fail();
    listener?.();
  };
  worker.onerror = fail;
  return {
    give(file, body) {
      if (worker === undefined) return;
      given.add(file);
      worker.postMessage({ body: { file, buffer: body } } satisfies IndexMessage, [body]);
    },
    join(files) {
      if (worker === undefined || joined >= 0) return;
      joined = files.reduce((sum, { count }) => sum + count, 0);
      if (!files.every(({ file }) => given.has(file))) return fail();
      const locale = new Intl.Collator().resolvedOptions().locale;
      worker.postMessage({ join: { files, locale, lowered: LOCALE_PROBE.toLocaleLowerCase() } } satisfies IndexMessage);
    },
    attach(count, schedule, receiver) {
      let stopped = false;
      let toldTexts = false;
      const tell = () => {
        if (stopped) return;
        if (failed || joined !== count) {
          stopped = true;
          end();
          return receiver.onFailure();
        }
        if (texts !== undefined && !toldTexts) {
          toldTexts = true;
          receiver.onTexts(texts);
        }
        if (collated !== undefined) {
          stopped = true;
          receiver.onCollated(collated);
        }
      };
      listener = tell;
      schedule(tell);
      return () => {
        stopped = true;
        end();
      };
    },
    stop() {
      listener = undefined;
      fail();
    },
  };
}

const offered = new WeakMap<readonly DictionaryEntry[], BodiesHandOver>();

/** Leaves the hand-over whose worker makes the index of `entries` for the preparation to take. */
export function offerBodiesIndex(entries: readonly DictionaryEntry[], handOver: BodiesHandOver): void {
  offered.set(entries, handOver);
}

/** The hand-over offered for `entries`, once. */
export function takeBodiesIndex(entries: readonly DictionaryEntry[]): BodiesHandOver | undefined {
  const handOver = offered.get(entries);
  offered.delete(entries);
  return handOver;
}
