#!/usr/bin/env bash
# The browser suite against the web export in out/ (built beforehand by the
# build); it builds nothing itself. Optional argument: a part of a case name.
set -uo pipefail
cd "$(dirname "$0")/../.."
exec node_modules/.bin/tsx tests/e2e/main.ts "$@"
