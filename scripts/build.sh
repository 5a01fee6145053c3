#!/usr/bin/env bash
# Builds everything: sample data, the web export in out/, then the native host
# (which embeds out/). The build directory may be given as $1.
set -euo pipefail
cd "$(dirname "$0")/.."
export NEXT_TELEMETRY_DISABLED=1
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir"
