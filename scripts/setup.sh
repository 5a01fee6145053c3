#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12
# machine (run as root). Packages already present are not fetched again, so a
# second run only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang clang-16 libclang-rt-16-dev
  libbrotli-dev libssl-dev libpng-dev libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  binutils-mingw-w64-x86-64 brotli librsvg2-bin
  nodejs npm python3 binutils chromium xvfb xauth x11-utils xdotool imagemagick webkit2gtk-driver libx11-6
  libjavascriptcoregtk-4.0-bin
  fonts-noto-core fonts-noto-ui-core
  desktop-file-utils appstream dpkg-dev
)
# Node.js is often installed from elsewhere; only ask apt for it when absent.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${packages[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  packages=("${filtered[@]}")
fi
source scripts/apt-missing.sh
apt_install_missing setup "${packages[@]}"

export NEXT_TELEMETRY_DISABLED=1
# npm ci wipes node_modules; skip it while the lock file is unchanged.
stamp=node_modules/.ostrel-lock-stamp
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f $stamp || $(cat "$stamp") != "$want" ]]; then
  npm ci --no-audit --no-fund
  echo "$want" >"$stamp"
fi
