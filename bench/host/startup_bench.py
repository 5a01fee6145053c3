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
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import lifetime  # noqa: E402
from realwindow import FLOOR, FLOOR_LOADED, PAINT, PROGRAM, Bench, median, rss_mib, watch  # noqa: E402

# The web view keeps no resource timing for a custom scheme, so the page is
# watched instead: loading ends when the skeleton cards give way to the
# results, which happens once all nine data files have settled.
DATA_LOADED = """
return document.readyState === 'complete' && !document.querySelector('.result-skeleton')
    ? performance.timeOrigin + performance.now() : null;
"""


def measure(bench, binary, loaded_script):
    session = bench.session(binary)
    try:
        paint = watch(session, PAINT)
        loaded = watch(session, loaded_script)
        time.sleep(0.3)
        return {"paint": paint - session.started, "loaded": loaded - session.started,
                "rss": rss_mib(session.pid)}
    finally:
        bench.end(session)


def main():
    lifetime.own()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    bench = Bench()
    results = {"program": [], "floor": []}
    try:
        for _ in range(args.runs):
            results["floor"].append(measure(bench, FLOOR, FLOOR_LOADED))
            results["program"].append(measure(bench, PROGRAM, DATA_LOADED))
    finally:
        bench.close()

    med = {name: {key: median(r[key] for r in runs) for key in runs[0]}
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
