#!/usr/bin/env bash
# Runs every test from a fresh checkout: set-up, the full build, then each
# suite in turn. Every suite runs even if an earlier one failed; the exit
# status is non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export NEXT_TELEMETRY_DISABLED=1 CI=${CI:-true}

scripts/setup.sh || exit 1
scripts/build.sh build || exit 1

failed=()
suite() {
  local name=$1; shift
  echo "=== $name"
  "$@" || failed+=("$name")
}

suite "web unit tests (vitest)" npx vitest run
suite "web type check" npx tsc --noEmit -p web
suite "data generator type check" npx tsc --noEmit -p tools/datagen/tsconfig.json
suite "native tests (ctest)" ctest --test-dir build --output-on-failure
for extra in tests/*/run.sh; do
  [[ -x $extra ]] && suite "$extra" "$extra"
done

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
