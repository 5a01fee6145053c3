"""The search's preparation in the real window: how much of the page's main
thread it takes, its longest task, a keystroke that arrives while it runs,
whether the order of headwords that the worker makes is the one the page's
own thread makes, and whether the search's results with the index that the
worker makes from the data files' bodies are the ones with the index made on
the page's thread.

Main-thread work is read twice. First as CPU time of the web process's main
thread (from /proc, 10 ms ticks) between the moments the two marks are seen
(polled every 20 ms), which a loaded machine does not inflate. Then with a
probe started as soon as the page is there:
a chain of message-channel callbacks (no timer clamping) noting every gap
between two of them. Between the marks ostrel:search-prepare-start and
ostrel:search-prepared, a gap above 1 ms counts as work of the page (its
length less the probe's own 1 ms); the longest gap is its longest task.

Each task over 16 ms is put down to what it holds: "key" when it lies
between a key typed and the list painted for it; "list" when the result
list's DOM changed in it (the rest of the first list's cards, rendered after
the paint that also starts the preparation) or it is the next task right after
one (that commit's style and layout); "receipt" when a worker's message was
taken in during it (the structured clone of the texts or the order); else
"other" (the garbage collector, the engine). Both are read for a start left alone and, as
a figure of its own, for a start where a key is typed as soon as the
preparation begins: what a user feels then, though the search it runs is the
user's work, not the preparation's. Wall-clock gaps include time the thread
waited for a core: on a loaded machine trust the CPU figure. This is a
benchmark, not a test: it asserts nothing.

    python3 bench/host/prepare_bench.py [--runs N] [--no-worker] [--no-key]   (OSTREL_BUILD_DIR, default build/)

--no-worker hides the web platform's Worker from the page before it prepares,
so that the whole preparation runs on the main thread, for comparison.
--no-key leaves out the start with a key typed.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import lifetime  # noqa: E402
from realwindow import PROGRAM, Bench, descendants, load_average, median, process_name  # noqa: E402
from breakdown_bench import KEY_RESULT, KEY_WATCH, MARK_SEEN, clear_and_type, search_box, type_text  # noqa: E402

PROBE = """
const gaps = window.__gaps = [];
// When the result list's DOM changed, and when a worker's message was taken in.
const changes = window.__changes = [];
const watchList = () => {
  const pane = document.querySelector('.results-pane');
  if (pane === null) return setTimeout(watchList, 5);
  new MutationObserver(() => changes.push(performance.now())).observe(pane, { subtree: true, childList: true, characterData: true });
};
watchList();
const receipts = window.__receipts = [];
const take = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get;
Object.defineProperty(MessageEvent.prototype, 'data', { configurable: true, get() {
  if (this.target instanceof Worker) receipts.push(performance.now());
  return take.call(this);
} });
const channel = new MessageChannel();
let last = performance.now();
channel.port1.onmessage = () => {
  const now = performance.now();
  if (now - last > 1) gaps.push([last, now]);
  last = now;
  if (!window.__probeStop) channel.port2.postMessage(0);
};
channel.port2.postMessage(0);
"""

BUSY = """
window.__probeStop = true;
const mark = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime;
const from = mark('ostrel:search-prepare-start'), to = mark('ostrel:search-prepared');
if (from === undefined || to === undefined) return null;
const key = window.__bench?.state ?? {};
const within = (times, a, b) => times.some((t) => t >= a - 1 && t <= b + 1);
let busy = 0, longest = 0, over16 = 0, after = -Infinity;
const causes = { list: 0, key: 0, receipt: 0, other: 0 };
for (const [a, b] of window.__gaps) {
  if (b < from || a > to) continue;
  const gap = Math.min(b, to) - Math.max(a, from);
  busy += Math.max(0, gap - 1);
  longest = Math.max(longest, gap);
  const isList = within(window.__changes, a, b);
  if (gap > 16) {
    over16++;
    const cause = key.key !== undefined && b > key.keyNow && a < (key.painted ?? to) ? 'key'
      : isList || a - after <= 2 ? 'list'
      : within(window.__receipts, a, b) ? 'receipt' : 'other';
    causes[cause] += gap;
  }
  if (isList) after = b;
}
for (const name in causes) causes[name] = Math.round(causes[name]);
return { wall: to - from, busy, longest, over16, causes };
"""


# The worker's collation order against this thread's localeCompare, over the
# texts of two data files: every string of each record.
SAME_ORDER = """
const done = arguments[arguments.length - 1];
(async () => {
  const words = [];
  for (const file of ['cenglishtoostrel.json', 'thesaurus.json']) {
    const records = await (await fetch('/assets/' + file)).json();
    for (const record of records) for (const value of Object.values(record)) if (typeof value === 'string') words.push(value.trim());
  }
  const count = words.length;
  const worker = new Worker('/index-worker.js');
  const answer = new Promise((resolve) => {
    worker.onmessage = (event) => { if (event.data.collated) resolve(event.data.collated); };
    worker.onerror = () => resolve(null);
  });
  const locale = new Intl.Collator().resolvedOptions().locale;
  // Each word stands as an entry's headword and folded headword, with no values.
  const lengths = Uint32Array.from(words.flatMap((word) => [word.length, word.length]));
  worker.postMessage({ locale, count, from: 0, to: count, text: words.map((word) => word + word).join(''),
                       lengths, layout: new Uint8Array(count * 5) });
  const fromWorker = await answer;
  worker.terminate();
  if (fromWorker === null) return { count, identical: false, error: 'worker failed' };
  const here = Array.from(words, (_, i) => i).sort((a, b) => words[a].localeCompare(words[b]) || a - b);
  const mismatch = here.findIndex((p, j) => p !== fromWorker[j]);
  return { count, locale, identical: mismatch < 0, mismatch };
})().then(done, (error) => done({ error: String(error) }));
"""


# Entries handed over to a worker after loading: none when the index came from
# the bodies. Installed before the preparation begins.
HANDED_WATCH = """
window.__handed = 0;
const post = Worker.prototype.postMessage;
Worker.prototype.postMessage = function (message, transfer) {
  if (message && typeof message.text === 'string') window.__handed++;
  return post.call(this, message, transfer);
};
"""

# Latin and Myanmar queries of one to three characters, and one that matches
# nothing: the total and the first cards of each, as the screen shows them.
QUERIES = ["a", "qu", "ri", "wat", "\u1018", "\u1018\u1014", "\u1000\u103a", "zzqx"]
SHOWN = """
return { total: document.querySelector('.result-total')?.textContent,
         cards: [...document.querySelectorAll('.result-list > *')].slice(0, 24).map((card) => card.textContent) };
"""


def shown_results(session):
    box = search_box(session)
    shown = []
    for query in QUERIES:
        clear_and_type(session, box, query)
        shown.append(session.script(SHOWN))
    return shown


def same_results(bench):
    """The screen's results after a preparation from the bodies, against those
    after a preparation on the page's thread alone."""
    shown, handed = {}, None
    for no_worker in (False, True):
        session = start(bench, no_worker, probe=False)
        try:
            if not no_worker:
                session.script(HANDED_WATCH)
            session.async_script(MARK_SEEN, "ostrel:search-prepared", 120000)
            if not no_worker:
                handed = session.script("return window.__handed;")
            shown[no_worker] = shown_results(session)
        finally:
            Bench.end(session)
    differ = [q for q, a, b in zip(QUERIES, shown[False], shown[True]) if a != b]
    return {"queries": len(QUERIES), "identical": not differ, "differ": differ,
            "entry pieces handed to a worker": handed}


def start(bench, no_worker, probe=True):
    session = bench.session(PROGRAM)
    if no_worker:
        session.script("window.Worker = undefined;")
    if probe:
        session.script(PROBE)
    return session


def main_thread_cpu_ms(session):
    """CPU time so far of the web process's main thread (its first task)."""
    for pid in descendants(session.pid):
        if process_name(pid) == "WebKitWebProcess":
            with open(f"/proc/{pid}/task/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")
    return None


def preparation_cpu_ms(bench, no_worker):
    session = start(bench, no_worker, probe=False)
    try:
        session.async_script(MARK_SEEN, "ostrel:search-prepare-start", 120000)
        before = main_thread_cpu_ms(session)
        session.async_script(MARK_SEEN, "ostrel:search-prepared", 120000)
        after = main_thread_cpu_ms(session)
        return None if before is None or after is None else after - before
    finally:
        Bench.end(session)


def keyed_start(bench, no_worker):
    """A start where a key arrives as soon as the preparation begins: the
    key's list painted, whether the preparation had ended, and the busy
    figures of the preparation around it."""
    session = start(bench, no_worker)
    try:
        session.async_script(MARK_SEEN, "ostrel:search-prepare-start", 120000)
        session.script(KEY_WATCH)
        session.script("window.__bench.state = {};")
        type_text(session, search_box(session), "s")
        state = session.async_script(KEY_RESULT, 10000)
        prepared = session.script("return performance.getEntriesByName('ostrel:search-prepared', 'mark').length > 0;")
        typed = None
        if state.get("painted") is not None and state.get("key") is not None:
            key = state["keyNow"] if abs(state["key"] - state["keyNow"]) > 60000 else state["key"]
            typed = (state["painted"] - key, prepared)
        session.async_script(MARK_SEEN, "ostrel:search-prepared", 120000)
        return typed, session.script(BUSY)
    finally:
        Bench.end(session)


def print_busy(title, starts):
    done = [q for q in starts if q]
    print(f"{title}:")
    for name in ("wall", "busy", "longest"):
        print(f"  preparation {name:8} ms, median {median([q[name] for q in done]):8.1f}   all: "
              + ", ".join(f"{q[name]:.1f}" for q in done))
    print("  tasks over 16 ms: " + ", ".join(str(q["over16"]) for q in done))
    print("  their ms by what they hold: " + "; ".join(
        ", ".join(f"{name} {ms}" for name, ms in q["causes"].items() if ms) or "none" for q in done))


def main():
    lifetime.own()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-worker", action="store_true")
    parser.add_argument("--no-key", action="store_true")
    args = parser.parse_args()
    print(f"load average at the start: {load_average()}")
    bench = Bench()
    cpu, quiet, keyed, typed, order, results = [], [], [], [], None, None
    try:
        if not args.no_worker:
            results = same_results(bench)
        for _ in range(args.runs):
            cpu.append(preparation_cpu_ms(bench, args.no_worker))
            # A start left alone, with the probe.
            session = start(bench, args.no_worker)
            session.async_script(MARK_SEEN, "ostrel:search-prepared", 120000)
            quiet.append(session.script(BUSY))
            if order is None and not args.no_worker:
                order = session.async_script(SAME_ORDER)
            Bench.end(session)
            if not args.no_key:
                key, busy = keyed_start(bench, args.no_worker)
                if key is not None:
                    typed.append(key)
                keyed.append(busy)
    finally:
        bench.close()
    print(f"runs: {args.runs}; load average at the end: {load_average()}")
    print("preparation, CPU of the web process's main thread, ms (no key): "
          + ", ".join("n/a" if c is None else f"{c:.0f}" for c in cpu))
    print_busy("a start left alone", quiet)
    if not args.no_key:
        print_busy("a start with key 's' typed as the preparation begins", keyed)
        print("  key 's' -> list painted, ms: "
              + ", ".join(f"{ms:.1f}{' (preparation had ended)' if ended else ''}" for ms, ended in typed))
    print(f"worker's collation order against this thread's: {order}")
    if results is not None:
        print(f"results with the index from the bodies against this thread's own: {results}")


if __name__ == "__main__":
    main()
