#!/usr/bin/env bash
# A shell benchmark in miniature for the lifetime tests: one long command
# through `run`, a driver with a program of its own, which prints their
# process ids as JSON.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../bench/web/lifetime.sh"
run python3 "$here/fake_driver.py"
