#!/usr/bin/env bash
# What the Windows build and its tests need beyond the Linux set-up, from
# Debian's packages: the MinGW-w64 cross compiler (posix threads), wine to run
# what it builds, dpkg-source to unpack the Brotli sources, GoogleTest's
# sources, pefile to read the executable back, and an X server for the windows.
# Packages already present are not fetched again.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 dpkg-dev googletest python3-pefile
  xvfb xauth x11-apps xdotool imagemagick
)
source "$(dirname "$0")/apt-missing.sh"
apt_install_missing setup-windows "${packages[@]}"
