#!/usr/bin/env bash
# The Windows program's build and its tests, under wine on a private X display
# that this script starts (no display is needed). Builds with
# scripts/build-windows.sh, or takes a finished build from
# OSTREL_WINDOWS_BUILD_DIR as it is. One fresh wine prefix serves every
# runner: CTest (the cross-built unit tests, with wine as the emulator), the
# executable's own bytes (exe_test.py) and its start (startup_test.py).
# Whatever it started is ended, and the prefix removed, however it ends.
# Non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if ! command -v dotnet >/dev/null 2>&1; then
  echo "dotnet (the NuGet client) is not installed: the Windows build and its suite are skipped"
  exit 0
fi

started=$(date +%s%N)
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-windows-suite.XXXXXX")
prefix=""
xvfb=""
child=""

finish() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
    kill -TERM -- "-$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  if [ -n "$prefix" ]; then
    # This prefix's server and its processes alone; other prefixes keep theirs.
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null
    WINEPREFIX="$prefix" timeout 30 wineserver -w 2>/dev/null
    rm -rf "$prefix"
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs one step in a process group of its own, so that a signal to this
# script can end all of it; its output is shown and kept for the summary.
set -m
step() {
  local name=$1
  shift
  ("$@" 2>&1 | tee "$work/$name.log") &
  child=$!
  wait "$child"
  local status=$?
  child=""
  return $status
}

if [ -n "${OSTREL_WINDOWS_BUILD_DIR:-}" ]; then
  build=$(cd "$OSTREL_WINDOWS_BUILD_DIR" && pwd)
  OSTREL_WINDOWS_BUILD_DIR_GIVEN=1
else
  build="$root/build-windows"
  if ! step build bash scripts/build-windows.sh; then
    echo "the Windows build failed"
    exit 1
  fi
fi
export OSTREL_WINDOWS_BUILD_DIR="$build"

# A display of its own: Xvfb picks a free number and writes it to the file.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start"
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY

prefix=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-wine-prefix.XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all
if ! wineboot -i >/dev/null 2>&1 || ! wineserver -w; then
  echo "the wine prefix could not be made"
  exit 1
fi
# A server that stays between programs keeps each wine start short. The
# prefix's own processes (services, and the desktop that the first program
# with a window starts) live as long as the server and inherit the standard
# streams of the program that started them: started here, with none, they
# never hold a runner's pipe open after its program has ended. The probe
# waiting for a window that never comes keeps the desktop up meanwhile.
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1
for probe in "$build/tests/windows/ostrel_win_probe.exe" \
             "$build/tests/windows/probe/ostrel_win_probe.exe"; do
  if [ -f "$probe" ]; then
    wine "$probe" wait --title "the suite's desktop holder" --timeout 86400000 \
      </dev/null >/dev/null 2>&1 &
    break
  fi
done
export OSTREL_WINDOWS_SESSION=1

failed=()
# A second build with nothing changed runs no step: neither the Linux build's
# part (the export, the tools) nor the cross-build.
if [ -z "${OSTREL_WINDOWS_BUILD_DIR_GIVEN:-}" ]; then
  step rebuild bash scripts/build-windows.sh
  idle=$(grep -c '^ninja: no work to do' "$work/rebuild.log")
  if [ "$idle" -ne 2 ]; then
    echo "the second build ran steps:"
    grep -E '^\[[0-9]+/[0-9]+\]' "$work/rebuild.log" | head -20
    failed+=(rebuild)
  fi
fi
step ctest ctest --test-dir "$build" --output-on-failure --no-tests=error || failed+=(ctest)
for suite in exe_test startup_test window_test; do
  step "$suite" /usr/bin/python3 "tests/windows/$suite.py" || failed+=("$suite")
done

echo
echo "== Windows suite"
if [ -f "$work/rebuild.log" ]; then
  echo "second build: $(grep -c '^ninja: no work to do' "$work/rebuild.log") of 2 builds had no work to do"
fi
echo "ctest: $(grep -E 'tests passed|No tests were found' "$work/ctest.log" | tail -n1)"
for suite in exe_test startup_test window_test; do
  echo "$suite: $(grep -E '^Ran [0-9]+ tests? in' "$work/$suite.log" | tail -n1);" \
    "$(grep -E '^(OK|FAILED)' "$work/$suite.log" | tail -n1)"
done
elapsed=$((($(date +%s%N) - started) / 1000000))
printf 'time: %d.%03d s\n' $((elapsed / 1000)) $((elapsed % 1000))
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all passed"
