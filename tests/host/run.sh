#!/usr/bin/env bash
# The desktop program end to end, on a private X display that the tests start
# themselves (no display is needed). The build directory may be given as
# OSTREL_BUILD_DIR (default build/). Arguments name host_test cases; the
# screen's checks in the real window (window_test) run after them.
set -uo pipefail
cd "$(dirname "$0")"
status=0
python3 host_test.py "$@" || status=1
python3 window_test.py || status=1
exit $status
