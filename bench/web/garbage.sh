#!/usr/bin/env bash
# Runs bench/web/search-garbage.bench.ts in the jsc shell with the collector's
# log on, and sums what each search allocated: the bytes that the collections
# from the search's start to the full collection right after it report as
# allocated in their cycles (a full collection comes right before it too).
#   bash bench/web/garbage.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/web/lifetime.sh"
wrapper="$(mktemp)"
trap 'rm -f "$wrapper"' EXIT
printf '#!/bin/sh\nexec %s --logGC=true "$@"\n' "${JSC:-/usr/bin/jsc}" >"$wrapper"
chmod +x "$wrapper"
# In a function so that the whole pipeline can go through `run`.
summed() {
  JSC="$wrapper" bash "$root/bench/web/jsc.sh" --jsc-only "$root/bench/web/search-garbage.bench.ts" "${1:-2}" 2>&1 | python3 -c '
import re, sys
query = None; sizes = []
for line in sys.stdin:
    start = re.search(r"START .*? ca=([\d.]+)kb", line)
    if line.startswith("@search "):
        query = line[8:].rstrip("\n"); after_start = None
    elif line.startswith("@end"):
        if after_start is not None:
            sizes.append((after_start, query))
        query = None
    elif start and query is not None:
        after_start = (after_start or 0) + round(float(start.group(1)))
    if not line.startswith("[GC") and not line.startswith("Requesting") and not line.startswith("GC END") and not line.startswith("@"):
        sys.stdout.write(line)
if sizes:
    kb = sorted(s for s, _ in sizes)
    print(f"allocated per search: {len(kb)} searches, median {kb[len(kb)//2]:,} kB, mean {sum(kb)/len(kb):,.0f} kB, max {kb[-1]:,} kB, sum {sum(kb)/1024:,.1f} MiB")
    for s, q in sorted(sizes, reverse=True)[:5]:
        print(f"  {s:>8,} kB  {q!r}")
'
}
run summed "$@"
