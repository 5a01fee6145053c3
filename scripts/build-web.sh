#!/usr/bin/env bash
# The web export is shared by everything that embeds or serves it; a lock keeps
# two builds from writing out/ at once.
set -euo pipefail
cd "$(dirname "$0")/.."
export NEXT_TELEMETRY_DISABLED=1
exec flock /tmp/ostrel-web-build.lock node tools/web/build-web.mjs "$@"
