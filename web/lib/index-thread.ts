import { indexRequest } from "./index-request";
import type { IndexAnswer } from "./index-worker";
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
