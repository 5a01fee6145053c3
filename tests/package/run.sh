#!/usr/bin/env bash
# The program as a Linux desktop gets it (desktop entry, metainfo, install
# layout, the .deb installed into a root of its own and started on a private
# Xvfb display) and the build's repeatability (no step when nothing changed,
# the same executable from a second clean build). The build directory may be
# given as OSTREL_BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")"
exec python3 package_test.py "$@"
