#!/usr/bin/env bash
# Restores the WebView2 SDK at the version packaging/windows/WebView2Sdk.csproj
# pins, with NuGet's ordinary client into the user's NuGet cache, and prints
# the package's folder. Nothing of the SDK is kept in the repository.
# Usage: restore-sdk.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$1
project=packaging/windows/WebView2Sdk.csproj
version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$project")
[[ -n $version ]] || { echo "restore-sdk: no WebView2 version in $project" >&2; exit 1; }

packages=$(dotnet nuget locals global-packages --list --force-english-output 2>/dev/null |
  sed -n 's/^global-packages: *//p')
packages=${packages%/}
folder="$packages/microsoft.web.webview2/$version"
if [[ ! -f $folder/build/native/include/WebView2.h ]]; then
  # The restore writes its own bookkeeping next to a copy of the project, in
  # the build folder, never in the checkout.
  work="$dir/nuget"
  mkdir -p "$work"
  cp "$project" "$work/"
  dotnet restore "$work/WebView2Sdk.csproj" -p:BaseIntermediateOutputPath="$PWD/$work/obj/" \
    --nologo --verbosity quiet >&2
fi
[[ -f $folder/build/native/include/WebView2.h ]] || {
  echo "restore-sdk: the restore left no WebView2.h under $folder" >&2
  exit 1
}
echo "$folder"
