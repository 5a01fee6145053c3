#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of the Brotli version the Linux
# build links, for the Windows build to compile its decoder from. apt checks
# the files against the archive's signed index; a source list and package
# lists of the build's own are used, so the system's are left alone.
#
# Only the main archive's pool serves sources here. When the installed
# version came from the security archive, whose pool does not, the main
# archive's revision of the same upstream version is taken instead, and the
# script says so. The decoder only ever reads streams that the build itself
# wrote and checked, never outside input.
# Prints the unpacked folder. Usage: fetch-brotli.sh BUILD_DIR
set -euo pipefail
dir=$(realpath -m "$1")
installed=$(dpkg-query -W -f='${source:Version}' libbrotli-dev)
upstream=${installed%-*}
existing=$(compgen -G "$dir/src/brotli-$upstream-*/c/include/brotli/decode.h" | head -1 || true)
if [[ -n $existing ]]; then
  echo "${existing%/c/include/brotli/decode.h}"
  exit 0
fi
{
  apt_dir="$dir/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/archives/partial" "$dir/src/fetch"
  uris=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uris:-http://deb.debian.org/debian} bookworm main" \
    >"$apt_dir/sources.list"
  options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::archives=$apt_dir/archives"
    -o APT::Sandbox::User=root)
  apt-get "${options[@]}" -qq update >&2
  version=$installed
  if ! (cd "$dir/src/fetch" && apt-get "${options[@]}" -qq source --only-source --download-only "brotli=$version" >/dev/null 2>&1); then
    version=$(apt-cache "${options[@]}" showsrc brotli | sed -n 's/^Version: //p' |
      grep -F "$upstream-" | sort -V | tail -1)
    [[ -n $version ]] || { echo "fetch-brotli: no source package of brotli $upstream is served" >&2; exit 1; }
    echo "fetch-brotli: the sources of brotli $installed are not served; building the decoder from $version" >&2
    (cd "$dir/src/fetch" && apt-get "${options[@]}" -qq source --only-source --download-only "brotli=$version" >&2)
  fi
  target="$dir/src/brotli-$version"
  rm -rf "$target.partial"
  dpkg-source --no-check -x "$dir/src/fetch/brotli_$version.dsc" "$target.partial" >&2
  mv "$target.partial" "$target"
  echo "$target"
}
