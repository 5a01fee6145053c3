#!/usr/bin/env bash
# The web export is shared by everything in this checkout that embeds or serves
# it; a lock in the checkout keeps two builds from writing out/ at once, while
# other checkouts on the machine build on their own.
set -euo pipefail
cd "$(dirname "$0")/.."
export NEXT_TELEMETRY_DISABLED=1
exec flock web/.build.lock node tools/web/build-web.mjs "$@"
