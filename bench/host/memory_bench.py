"""Where the real window's memory goes, and what searching adds to it.

Starts the bare window, the fetch floor (the program's start-up and scheme
handler over a page that only fetches and parses the nine files) and the
program's automation build in turn, as the breakdown benchmark does (through
WebKitWebDriver on a private display), and prints the PSS of every process,
its private memory (USS), and each process's PSS by kind of mapping
(/proc/<pid>/smaps): the C heap, anonymous mappings (the script engine's
heap, the allocators' own regions), shared memory, libraries, other files
(the executable's asset table among them) and stacks. The program is read 1 s
after it has prepared its search; then it is typed 200 searches as in the
breakdown benchmark and read 1 s and 5 s after them.

A library's PSS is shared out among every process on the machine that maps
it, so it falls when other WebKit windows run beside the benchmark, and its
pages count as private only while no other process maps them; the anonymous
figures and the C heap do not depend on what else runs.

  --settle S   one more reading S seconds after loading (fetch floor and
               program), before anything else: memory the engine gives back
               late, told from memory it holds (default 10 s: the web
               process gives back the garbage of loading and preparing in
               the first seconds after the preparation)
  --rounds N   N rounds of 200 searches: what is kept grows with each round,
               garbage and the allocators' reserves do not
  --no-worker  the web platform's Worker hidden, so the search is prepared
               on the page's thread

A benchmark, not a test: it asserts nothing.

    python3 bench/host/memory_bench.py [--runs N] [options]   (OSTREL_BUILD_DIR, default build/)
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import lifetime  # noqa: E402
from breakdown_bench import MARK_SEEN, SEARCH_BOX, SEARCH_MANY, candidate_words, many_queries  # noqa: E402
from realwindow import (FETCH_FLOOR, FLOOR, FLOOR_LOADED, PAINT, PROGRAM, Bench, descendants,  # noqa: E402
                        load_average, median, memory, process_name, watch)

KINDS = ("C heap", "anonymous", "shared memory", "libraries", "other files", "stacks")


def kind_of(name):
    if name == "[heap]":
        return "C heap"
    if name.startswith("[stack"):
        return "stacks"
    if name == "" or name.startswith("[anon"):
        return "anonymous"
    if name.startswith("/memfd:") or name.startswith("/dev/shm") or "(deleted)" in name:
        return "shared memory"
    if ".so" in os.path.basename(name):
        return "libraries"
    return "other files"  # data files, fonts, [vdso] and the like


def mappings(pid):
    """{kind: PSS MiB} of one process, and its five largest anonymous mappings (PSS MiB, size MiB)."""
    kinds = dict.fromkeys(KINDS, 0.0)
    anonymous = []
    name, size = None, 0
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                parts = line.split(None, 5)
                name = parts[5].strip() if len(parts) > 5 else ""
                start, end = (int(v, 16) for v in head.split("-"))
                size = (end - start) / 1048576.0
            elif head == "Pss:":
                pss = int(line.split()[1]) / 1024.0
                kind = kind_of(name)
                kinds[kind] += pss
                if kind == "anonymous":
                    anonymous.append((pss, size))
    return kinds, sorted(anonymous, reverse=True)[:5]


PROCESSES = (("host", None), ("web process", "WebKitWebProcess"), ("network process", "WebKitNetworkProcess"))


def private_mib(pid):
    """Pages of `pid` that no other process maps (USS), MiB."""
    total = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total / 1024.0


def snapshot(pid):
    kinds, private, largest = {}, {}, []
    for title, name in PROCESSES:
        found = pid if name is None else next(
            (c for c in descendants(pid) if c != pid and process_name_or_none(c) == name), None)
        if found is None:
            continue
        try:
            kinds[title], top = mappings(found)
            private[title] = private_mib(found)
        except OSError:
            continue  # ended meanwhile
        if name == "WebKitWebProcess":
            largest = top
    return {"memory": memory(pid), "kinds": kinds, "private": private, "largest": largest}


def process_name_or_none(pid):
    try:
        return process_name(pid)
    except OSError:
        return None


def measure_program(bench, queries, settle, no_worker, rounds):
    session = bench.session(PROGRAM)
    try:
        if no_worker:
            session.script("window.Worker = undefined;")
        watch(session, PAINT)
        session.async_script(MARK_SEEN, "ostrel:search-prepared", 30000)
        time.sleep(1.0)
        figures = {"loaded": snapshot(session.pid)}
        if settle:
            time.sleep(settle)
            figures["settled"] = snapshot(session.pid)
        for round_ in range(rounds):
            # In parts, so that no one script call outlasts WebDriver's patience.
            for start in range(0, len(queries), 25):
                session.async_script(SEARCH_MANY, queries[start:start + 25], SEARCH_BOX)
            time.sleep(1.0)
            figures[f"searched{round_}"] = snapshot(session.pid)
            time.sleep(4.0)
            figures[f"later{round_}"] = snapshot(session.pid)
        return figures
    finally:
        bench.end(session)


def measure_floor(bench, binary, settle):
    """The bare window, or the fetch floor once it has fetched and parsed the nine files."""
    session = bench.session(binary)
    try:
        watch(session, PAINT)
        if binary == FETCH_FLOOR:
            watch(session, FLOOR_LOADED)
        time.sleep(1.0)
        figures = {"loaded": snapshot(session.pid)}
        if settle:
            time.sleep(settle)
            figures["settled"] = snapshot(session.pid)
        return figures
    finally:
        bench.end(session)


def fmt(value):
    return "n/a" if value is None else f"{value:,.1f}"


def main():
    lifetime.own()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=1,
                        help="rounds of 200 searches: a leak grows with each, garbage and allocator reserves do not")
    parser.add_argument("--no-worker", action="store_true", help="the search prepared on the page's thread")
    parser.add_argument("--settle", type=float, default=10,
                        help="seconds to wait after loading for a second reading before the searches")
    args = parser.parse_args()
    print(f"load average before: {load_average()}")
    queries = many_queries(candidate_words())
    bench = Bench()
    try:
        bare = [measure_floor(bench, FLOOR, 0) for _ in range(args.runs)]
        fetch = [measure_floor(bench, FETCH_FLOOR, args.settle) for _ in range(args.runs)]
        program = [measure_program(bench, queries, args.settle, args.no_worker, args.rounds) for _ in range(args.runs)]
    finally:
        bench.close()
    print(f"load average after: {load_average()}; {args.runs} runs, medians")

    columns = [("bare", bare, "loaded"), ("fetch floor", fetch, "loaded")]
    if args.settle:
        columns.append((f"{args.settle:g} s later", fetch, "settled"))
    columns.append(("loaded", program, "loaded"))
    if args.settle:
        columns.append((f"{args.settle:g} s later", program, "settled"))
    for round_ in range(args.rounds):
        columns += [(f"+{200 * (round_ + 1)} searches", program, f"searched{round_}"),
                    ("5 s later", program, f"later{round_}")]
    names = sorted({name for _, runs, key in columns for run in runs for name in run[key]["memory"]})
    print("\nPSS, MiB".ljust(30) + "".join(f"{title:>15}" for title, _, _ in columns))
    for name in names:
        print(f"  {name:<28}" + "".join(
            f"{fmt(median(r[key]['memory'][name][1] for r in runs if name in r[key]['memory'])):>15}"
            for _, runs, key in columns))
    totals = [median(sum(v[1] for v in r[key]["memory"].values()) for r in runs) for _, runs, key in columns]
    print(f"  {'all processes':<28}" + "".join(f"{fmt(t):>15}" for t in totals))
    print(f"  {'/ bare window':<28}" + "".join(f"{t / totals[0]:>15.2f}" for t in totals))
    print("\nprivate memory (USS), MiB".ljust(30) + "".join(f"{title:>15}" for title, _, _ in columns))
    for title, _ in PROCESSES:
        print(f"  {title:<28}" + "".join(
            f"{fmt(median(r[key]['private'].get(title) for r in runs)):>15}" for _, runs, key in columns))
    uss = [median(sum(r[key]["private"].values()) for r in runs) for _, runs, key in columns]
    print(f"  {'all three':<28}" + "".join(f"{fmt(t):>15}" for t in uss))
    for title, _ in PROCESSES:
        print(f"\n{title} PSS by mapping, MiB")
        for kind in KINDS:
            print(f"  {kind:<28}" + "".join(
                f"{fmt(median(r[key]['kinds'].get(title, {}).get(kind) for r in runs)):>15}"
                for _, runs, key in columns))
    print("\nweb process's largest anonymous mappings, first run (PSS / size, MiB)")
    for title, runs, key in columns:
        print(f"  {title:<16}" + "  ".join(f"{p:.1f}/{s:.1f}" for p, s in runs[0][key]["largest"]))


if __name__ == "__main__":
    main()
