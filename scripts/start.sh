#!/usr/bin/env bash
# Set-up, build, then start the desktop dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [[ -x build/src/app/ostrel-dictionary ]]; then
  exec build/src/app/ostrel-dictionary
fi
# Until the native host is built, serve the export on loopback for a browser.
echo "Serving out/ on http://127.0.0.1:8417/"
exec python3 -m http.server 8417 --bind 127.0.0.1 --directory out
