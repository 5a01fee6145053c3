"""Start-up figures of the desktop program against a bare GTK + WebKitGTK floor.

Both programs are started by WebKitWebDriver on a private X display, several
times in turn. For each start: the process's start, the window's first
contentful paint, the end of loading (the program: the results replace the
loading skeletons, once all nine data files have settled; the floor: its
load event), and the host process's resident
memory after loading. Prints medians and the ratios to the floor. This is a
benchmark, not a test: it asserts nothing.

    python3 bench/host/startup_bench.py [--runs N]   (OSTREL_BUILD_DIR, default build/)
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "host"))
import webdriver  # noqa: E402
from xdisplay import Display  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_BUILD_DIR", os.path.join(ROOT, "build")))
PROGRAM = os.path.join(BUILD, "tests", "cpp", "host", "ostrel-dictionary-automation")
FLOOR = os.path.join(BUILD, "bench", "cpp", "host", "host_floor")

TICKS = os.sysconf("SC_CLK_TCK")


def boot_time():
    with open("/proc/stat") as stat:
        for line in stat:
            if line.startswith("btime"):
                return int(line.split()[1])
    raise RuntimeError("no btime")


def children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found += [int(c) for c in f.read().split()]
    return found


def started_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (boot_time() + int(fields[19]) / TICKS) * 1000.0


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def browser_pid(driver, binary):
    for child in children(driver.process.pid):
        try:
            if os.readlink(f"/proc/{child}/exe") == os.path.realpath(binary):
                return child
        except OSError:
            pass
    raise RuntimeError("browser process not found")


PAINT = """
const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
return p ? performance.timeOrigin + p.startTime : null;
"""

# The web view keeps no resource timing for a custom scheme, so the page is
# watched instead: loading ends when the skeleton cards give way to the
# results, which happens once all nine data files have settled.
DATA_LOADED = """
return document.readyState === 'complete' && !document.querySelector('.result-skeleton')
    ? performance.timeOrigin + performance.now() : null;
"""

FLOOR_LOADED = """
return window.loadedAt || null;
"""


def watch(session, condition, timeout_ms=120000):
    """The page's own clock at the first moment `condition` holds, polled
    every 2 ms inside the page so WebDriver's round trips add nothing."""
    return session.async_script(
        "const done = arguments[arguments.length - 1];"
        "const check = () => (() => {" + condition + "})();"
        "const limit = performance.now() + " + str(timeout_ms) + ";"
        "const tick = () => { const t = check(); if (t) done(t);"
        " else if (performance.now() > limit) done(null); else setTimeout(tick, 2); };"
        "tick();")


def measure(driver, binary, loaded_script):
    session = webdriver.Session(driver, binary)
    try:
        pid = browser_pid(driver, binary)
        start = started_ms(pid)
        paint = watch(session, PAINT)
        loaded = watch(session, loaded_script)
        time.sleep(0.3)
        return {"paint": paint - start, "loaded": loaded - start, "rss": rss_mib(pid)}
    finally:
        session.close_window()
        session.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    display = Display()
    home = tempfile.mkdtemp(prefix="ostrel-bench-")
    env = display.env(XDG_DATA_HOME=os.path.join(home, "data"),
                      XDG_CACHE_HOME=os.path.join(home, "cache"))
    driver = webdriver.Driver(env)
    results = {"program": [], "floor": []}
    try:
        for _ in range(args.runs):
            results["floor"].append(measure(driver, FLOOR, FLOOR_LOADED))
            results["program"].append(measure(driver, PROGRAM, DATA_LOADED))
    finally:
        driver.close()
        display.close()

    med = {name: {key: statistics.median(r[key] for r in runs) for key in runs[0]}
           for name, runs in results.items()}
    print(f"runs: {args.runs} of each, medians (start = process start from /proc, 10 ms ticks)")
    print(f"{'':28}{'program':>12}{'floor':>12}{'ratio':>8}")
    rows = [("first contentful paint, ms", "paint"), ("end of loading, ms", "loaded"),
            ("host resident memory, MiB", "rss")]
    for label, key in rows:
        p, f = med["program"][key], med["floor"][key]
        print(f"{label:28}{p:12.1f}{f:12.1f}{p / f:8.2f}")
    print("program: end of loading = the skeletons give way to results (all nine files settled);"
          " floor: load event of a one-paragraph page")


if __name__ == "__main__":
    main()
