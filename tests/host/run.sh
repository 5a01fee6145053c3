#!/usr/bin/env bash
# The desktop program end to end, on a private X display that the tests start
# themselves (no display is needed). The build directory may be given as
# OSTREL_BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")"
exec python3 host_test.py "$@"
