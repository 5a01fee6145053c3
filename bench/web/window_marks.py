"""The page's own start-up marks and keystroke times in the real window.

Starts the automation build under a private X display through WebKitWebDriver,
reads the page's performance marks (ostrel:*) after loading, as milliseconds
from process start, then times keystroke -> updated list painted for 1, 2, 3
and 6 character queries in Latin and Myanmar script: the search box gets the
longer text through an input event, and the time runs until the result list
has changed and one frame more has been painted. Prints medians over the runs.
A benchmark: it asserts nothing.

    python3 bench/web/window_marks.py [--runs N] [--keys N] [--program PATH]   (OSTREL_BUILD_DIR, default build/)
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "host"))
sys.path.insert(0, os.path.join(ROOT, "bench", "host"))
import webdriver  # noqa: E402
from xdisplay import Display  # noqa: E402
from startup_bench import PROGRAM, browser_pid, children, started_ms, watch  # noqa: E402

MARKS = "return performance.getEntriesByType('mark').map((m) => [m.name, performance.timeOrigin + m.startTime]);"

# With marks, loading has settled when the search is prepared; a page
# without them (an older build) when the skeletons are gone.
SETTLED = """
const names = performance.getEntriesByType('mark').map((m) => m.name);
const settled = names.some((n) => n.startsWith('ostrel:'))
    ? names.includes('ostrel:search-prepared')
    : document.readyState === 'complete' && !document.querySelector('.result-skeleton');
return settled ? performance.timeOrigin + performance.now() : null;
"""

# Sets the search text the way typing does (React reads the native setter),
# then waits until the result list has changed and a frame has been painted
# after the change. Returns the milliseconds, or null after 10 s.
TYPE = """
const [text, done] = [arguments[0], arguments[arguments.length - 1]];
const input = document.querySelector('input[aria-label="Search dictionary"]');
const list = document.querySelector('.result-list');
const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
let changed = false;
const observer = new MutationObserver(() => { changed = true; });
observer.observe(list, { childList: true, subtree: true, characterData: true });
const start = performance.now();
setter.call(input, text);
input.dispatchEvent(new Event('input', { bubbles: true }));
const poll = () => {
  if (changed) {
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
  } else if (performance.now() - start > 10000) { observer.disconnect(); done(null); }
  else setTimeout(poll, 0);
};
poll();
"""

SET = """
const input = document.querySelector('input[aria-label="Search dictionary"]');
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
input.dispatchEvent(new Event('input', { bubbles: true }));
"""

QUERIES = {
    "latin": "floump",
    "myanmar": "\u101f\u1030\u1065\u103a\u1038\u1010",
}


def tree(pid):
    found = [pid]
    for child in children(pid):
        found += tree(child)
    return found


def memory_mib(pid):
    """PSS of the program and every process under it, and the largest RSS among them (the web process)."""
    pss, rss = 0, 0
    for each in tree(pid):
        try:
            with open(f"/proc/{each}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss = max(rss, int(line.split()[1]))
        except OSError:
            pass
    return pss / 1024.0, rss / 1024.0


def run_once(driver, keys, program):
    session = webdriver.Session(driver, program)
    try:
        pid = browser_pid(driver, program)
        start = started_ms(pid)
        watch(session, SETTLED)
        time.sleep(1.0)
        marks = {name: at - start for name, at in session.script(MARKS)}
        marks["memory: PSS of all processes, MiB"], marks["memory: largest RSS, MiB"] = memory_mib(pid)
        times = {}
        for script, word in QUERIES.items():
            for length in (1, 2, 3, 6):
                samples = []
                for _ in range(keys):
                    session.script(SET, word[:length - 1])
                    time.sleep(0.4)
                    samples.append(session.async_script(TYPE, word[:length]))
                    time.sleep(0.1)
                times[(script, length)] = [s for s in samples if s is not None]
        return marks, times
    finally:
        session.close_window()
        session.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keys", type=int, default=7)
    parser.add_argument("--program", default=PROGRAM, help="another automation build to measure")
    args = parser.parse_args()
    display = Display()
    home = tempfile.mkdtemp(prefix="ostrel-marks-")
    env = display.env(XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    driver = webdriver.Driver(env)
    all_marks, all_times = [], {}
    try:
        for _ in range(args.runs):
            marks, times = run_once(driver, args.keys, os.path.abspath(args.program))
            all_marks.append(marks)
            for key, samples in times.items():
                all_times.setdefault(key, []).extend(samples)
    finally:
        driver.close()
        display.close()
    print(f"runs: {args.runs}; marks in ms from process start (median)")
    names = sorted({n for m in all_marks for n in m}, key=lambda n: statistics.median(m[n] for m in all_marks if n in m))
    for name in names:
        values = [m[name] for m in all_marks if name in m]
        print(f"  {name:44}{statistics.median(values):9.1f}")
    spans = {"JSON.parse, all files": ("body", "parsed"), "normalising, all files": ("parsed", "normalised")}
    for label, (begin, end) in spans.items():
        sums = [sum(m[n] - m[n.replace(f":{end}:", f":{begin}:")] for n in m
                    if n.startswith(f"ostrel:{end}:") and n.replace(f":{end}:", f":{begin}:") in m) for m in all_marks]
        print(f"  {label:44}{statistics.median(sums):9.1f}   (each run: {', '.join(f'{x:.0f}' for x in sums)})")
    for label, begin, end in (("entries ready -> results committed", "entries-ready", "results-committed"),
                              ("search preparation", "search-prepare-start", "search-prepared")):
        gaps = [m[f"ostrel:{end}"] - m[f"ostrel:{begin}"] for m in all_marks
                if f"ostrel:{end}" in m and f"ostrel:{begin}" in m]
        if gaps:
            print(f"  {label:44}{statistics.median(gaps):9.1f}   (each run: {', '.join(f'{x:.0f}' for x in gaps)})")
    for m in all_marks:
        order = [n for n in ("ostrel:entries-ready", "ostrel:results-committed", "ostrel:results-painted",
                             "ostrel:search-prepare-start", "ostrel:search-prepared") if n in m]
        print("  run: " + ", ".join(f"{n.split(':', 1)[1]} {m[n]:.0f}" for n in order))
    print(f"keystroke -> list painted, ms (median of {args.runs} x {args.keys}; min, max)")
    for (script, length), samples in all_times.items():
        if samples:
            print(f"  {script:8}{length} chars {statistics.median(samples):9.1f}   ({min(samples):.1f}, {max(samples):.1f})")


if __name__ == "__main__":
    main()
