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
# One query for all of them, so that a second run returns at once.
declare -A installed=()
while read -r name status; do
  [[ $status == "install ok installed" ]] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
# Node.js is often installed from elsewhere; only ask apt for it when absent.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export NEXT_TELEMETRY_DISABLED=1
# npm ci wipes node_modules; skip it while the lock file is unchanged.
stamp=node_modules/.ostrel-lock-stamp
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f $stamp || $(cat "$stamp") != "$want" ]]; then
  npm ci --no-audit --no-fund
  echo "$want" >"$stamp"
fi
