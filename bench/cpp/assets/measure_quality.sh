#!/usr/bin/env bash
# Stored size against embedding time for each Brotli quality, over a snapshot
# of a web export (default out/). Usage:
#   bench/cpp/assets/measure_quality.sh [build dir] [export dir] [qualities...]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build}
export_dir=${2:-out}
shift $(($# < 2 ? $# : 2))
qualities=("$@")
((${#qualities[@]})) || qualities=(5 6 7 8 9 10 11)
tool=$build/tools/embed_assets/embed_assets
[[ -x $tool ]] || cmake --build "$build" --target embed_assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$export_dir" "$work/export"
for q in "${qualities[@]}"; do
  "$tool" --input "$work/export" --output "$work/q$q" --quality "$q"
done
