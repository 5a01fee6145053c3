#!/usr/bin/env bash
# Runs a benchmark of the page's logic in the jsc shell, the script engine of
# the window's web view, and by default also under node, printing the two
# outputs side by side (jsc left). Usage:
#   bash bench/web/jsc.sh [--jsc-only] bench/web/search.bench.ts [arguments...]
# The script is bundled with esbuild into one IIFE; node:fs, node:path,
# process, console and Buffer.byteLength come from the shims in bench/web/jsc/.
# OSTREL_ASSETS is passed on when set.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/web/lifetime.sh"
both=1
if [[ ${1:-} == --jsc-only ]]; then
  both=0
  shift
fi
script="${1:?usage: bash bench/web/jsc.sh [--jsc-only] BENCH.ts [arguments...]}"
shift
entry="$(cd "$(dirname "$script")" && pwd)/$(basename "$script")"
jsc_bin="${JSC:-/usr/bin/jsc}"
[[ -x $jsc_bin ]] || { echo "no $jsc_bin: install libjavascriptcoregtk-4.0-bin" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
env_json="{}"
[[ -n ${OSTREL_ASSETS:-} ]] && env_json="$(node -e 'console.log(JSON.stringify({OSTREL_ASSETS: process.env.OSTREL_ASSETS}))')"
shims="$root/bench/web/jsc"
"$root/node_modules/.bin/esbuild" "$entry" --bundle --format=iife --platform=neutral --target=es2022 \
  --log-level=warning --outfile="$work/bench.js" \
  --alias:node:fs="$shims/fs.ts" --alias:node:path="$shims/path.ts" --inject:"$shims/globals.ts" \
  --define:import.meta.dirname="$(node -e 'console.log(JSON.stringify(process.argv[1]))' "$(dirname "$entry")")" \
  --banner:js="globalThis.jscEnv = $env_json; globalThis.jscScript = $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$script");"

if [[ $both == 0 ]]; then
  exec "$jsc_bin" "$work/bench.js" -- "$@"
fi
# One after the other, never at once, so that neither run disturbs the other.
echo "jsc ($jsc_bin)" >"$work/jsc.txt"
run "$jsc_bin" "$work/bench.js" -- "$@" >>"$work/jsc.txt"
echo "node $(node --version)" >"$work/node.txt"
run "$root/node_modules/.bin/tsx" "$entry" "$@" >>"$work/node.txt"
python3 - "$work/jsc.txt" "$work/node.txt" <<'PY'
import sys, unicodedata
def width(line):
    return sum(0 if unicodedata.combining(c) or unicodedata.category(c) == "Mn" else 1 for c in line)
left, right = (open(p, encoding="utf-8").read().splitlines() for p in sys.argv[1:3])
w = max(map(width, left), default=0) + 3
for i in range(max(len(left), len(right))):
    a = left[i] if i < len(left) else ""
    b = right[i] if i < len(right) else ""
    print(a + " " * (w - width(a)) + "| " + b)
PY
