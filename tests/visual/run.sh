#!/usr/bin/env bash
# Visual design checks in headless chromium against the built web export.
# Builds nothing: scripts/test.sh builds out/ first. Screenshots are written
# to test-results/visual/. Prints "N passed, N failed"; non-zero on failure.
set -uo pipefail
cd "$(dirname "$0")/../.."
if [[ ! -f out/index.html ]]; then
  echo "out/index.html is missing: build the web export first (scripts/build-web.sh)"
  echo "0 passed, 1 failed"
  exit 1
fi
exec node_modules/.bin/tsx tests/visual/visual.ts
