#!/usr/bin/env bash
# Builds the Windows program into build-windows/ on Debian: set-up, the web
# export and the build machine's tools (from the Linux build folder), the
# WebView2 SDK (restored with NuGet's client), Brotli's sources (Debian's
# source package), then the cross-build with MinGW-w64. A second run with
# nothing changed runs no step.
set -euo pipefail
cd "$(dirname "$0")/.."
export NEXT_TELEMETRY_DISABLED=1
dir=${1:-build-windows}
host=build

if ! command -v dotnet >/dev/null; then
  echo "build-windows: no NuGet client (dotnet) is installed, so the WebView2 SDK cannot be had; the Windows program is not built"
  exit 1
fi

scripts/setup.sh
scripts/setup-windows.sh

# What runs on the build machine: the sample data and the web export in out/,
# the embedding tool and the icon decoder. The same configuration as the
# Linux program's build (scripts/build.sh), so the two share one folder.
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$host" --target web_export embed_assets ico_to_rgba

sdk=$(scripts/windows/restore-sdk.sh "$dir")
brotli=$(scripts/windows/fetch-brotli.sh "$dir")

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DOSTREL_HOST_BUILD="$PWD/$host" -DOSTREL_WEBVIEW2_SDK="$sdk" -DOSTREL_BROTLI_SOURCE="$brotli" \
  >/dev/null
cmake --build "$dir"
