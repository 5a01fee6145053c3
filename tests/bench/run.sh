#!/usr/bin/env bash
# That a benchmark's processes end with it, however it ends: the lifetime
# helpers of bench/ with small benchmarks of the tests' own, and the
# breakdown benchmark itself in a real window on a private Xvfb display when
# the build is there (OSTREL_BUILD_DIR, default build/). Arguments name cases.
set -euo pipefail
cd "$(dirname "$0")"
exec python3 lifetime_test.py "$@"
