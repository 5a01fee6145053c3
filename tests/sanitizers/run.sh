#!/usr/bin/env bash
# The native code under the sanitizers and the fuzzer, each in a build tree
# of its own next to the normal one:
#   build-tsan  thread sanitizer, the asset store's concurrency test;
#   build-asan  address and undefined-behaviour sanitizers, the whole ctest
#               suite (only the targets that the tests need are built);
#   build-fuzz  clang (the newest installed of 16, 15, plain clang) with
#               libFuzzer, each fuzz target for a bounded time
#               (OSTREL_FUZZ_SECONDS each, default 20).
# None of them builds the web export: they embed out/ as it is, reusing the
# compressed streams of the normal build when build/embed-cache (or
# $OSTREL_EMBED_CACHE) exists.
# Exits non-zero if any step fails; the last line counts the steps.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${OSTREL_FUZZ_SECONDS:-20}

# The sanitizer builds compile most of the tree, so they skip the optimiser;
# the fuzz build keeps it, since there the number of runs counts.
common=(-G Ninja -DOSTREL_BUILD_WEB=OFF)
debug=(-DCMAKE_BUILD_TYPE=Debug)
optimised=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
embed_cache=${OSTREL_EMBED_CACHE:-$root/build/embed-cache}
if [[ -d $embed_cache ]]; then
  common+=("-DOSTREL_EMBED_CACHE=$embed_cache")
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

passed=0
failed=0
failures=()
step() {
  local name=$1
  shift
  echo "=== sanitizers: $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "--- $name: passed ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "--- $name: FAILED ($((SECONDS - start)) s)"
  fi
}

configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" "${common[@]}" "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}

thread_sanitizer() {
  configure build-tsan "${debug[@]}" -DOSTREL_SANITIZE=thread &&
    cmake --build build-tsan -j "$jobs" --target ostrel_assets_concurrency_test &&
    build-tsan/tests/cpp/assets/ostrel_assets_concurrency_test
}

# The targets behind every test ctest knows of: discovered GoogleTest suites
# are listed as "<target>_NOT_BUILT" until built; plain tests name their
# executable, which ninja builds by its path.
ctest_targets() {
  local dir=$1
  ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: \(.*\)_NOT_BUILT$/\1/p'
  ctest --test-dir "$dir" -N -V | sed -n 's/^[0-9]*: Test command: \([^ ]*\).*/\1/p' |
    while read -r exe; do
      [[ $exe == "$root/$dir/"* ]] && echo "${exe#"$root/$dir/"}"
    done
}

address_sanitizer() {
  configure build-asan "${debug[@]}" -DOSTREL_SANITIZE=address,undefined || return 1
  local targets
  mapfile -t targets < <(ctest_targets build-asan | sort -u)
  if ((${#targets[@]} == 0)); then
    echo "no tests to build"
    return 1
  fi
  echo "building: ${targets[*]}"
  ninja -C build-asan -j "$jobs" "${targets[@]}" &&
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

# config/ needs std::source_location, which clang reads from libstdc++ only
# from version 15 on.
fuzz_compiler() {
  local version
  for version in 16 15; do
    if command -v "clang++-$version" >/dev/null; then
      echo "$version"
      return
    fi
  done
  command -v clang++ >/dev/null && echo ""
}

# One target for $fuzz_seconds from its seeds (printf formats, so "\xff"
# separates the parts of an input and "\x00" is a NUL).
fuzz_run() {
  local target=$1
  shift
  local corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  local i=0 seed
  for seed in "$@"; do
    # shellcheck disable=SC2059  # the seed is the format: its escapes are wanted
    printf "$seed" >"$corpus/seed-$i"
    i=$((i + 1))
  done
  echo "--- fuzz target $target"
  build-fuzz/tests/fuzz/ostrel_fuzz_"$target" -max_total_time="$fuzz_seconds" -max_len=4096 \
    -artifact_prefix=build-fuzz/ \
    -print_final_stats=1 "$corpus" 2>&1 | tail -n 25
  return "${PIPESTATUS[0]}"
}

fuzzing() {
  local version
  if ! version=$(fuzz_compiler); then
    echo "clang++ is missing (package clang-16)"
    return 1
  fi
  local cc=clang${version:+-$version} cxx=clang++${version:+-$version}
  # clang finds its fuzzer runtime only where libclang-rt is installed.
  mkdir -p build-fuzz
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' \
    >build-fuzz/probe.cpp
  if ! "$cxx" -fsanitize=fuzzer build-fuzz/probe.cpp -o build-fuzz/probe 2>/dev/null; then
    echo "$cxx's libFuzzer runtime is missing (package libclang-rt-${version:-16}-dev)"
    return 1
  fi
  local targets=(resolve request_form channel config)
  CC=$cc CXX=$cxx configure build-fuzz "${optimised[@]}" -DOSTREL_FUZZ=ON -DOSTREL_SANITIZE=address,undefined \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link &&
    cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/ostrel_fuzz_}" || return 1
  local status=0
  # The request paths the page makes and a few awkward ones.
  fuzz_run resolve "/" "/index.html" "/favicon.ico?favicon.2vob68tjqpejf.ico" "/assets/geo.json" \
    "/assets%%2Fgeo.json" "/assets%%5Cgeo.json" "//assets//geo.json" "/C:/x" "/%%FF%%E1%%80" \
    "/../index.html" "/404" "/assets/" "<!DOCTYPE html>/x.svg" || status=1
  # address, method, then header names and values
  fuzz_run request_form "ostrel://localhost/\xffGET\xffAccept\xfftext/html" \
    "ostrel://localhost/a b\xffPOST" "ostrel://localhost/\xffG(ET" "\xff\xff" \
    "ostrel://localhost/\xe1\x80\xff\xffReferer\xffa\rb" || status=1
  # flags (1 object, 2 cmd is text, 4 window main), cmd, frame address, window label
  fuzz_run channel "\x07\xffbuiltin:app/version\xffostrel://localhost/" \
    "\x07\xffbuiltin:app/version\x00evil\xffostrel://localhost/" \
    "\x07\xffbuiltin:window/title\xffOSTREL://LOCALHOST/index.html" \
    "\x03\xffbuiltin:window/title\xffostrel://localhost/\xffMain" \
    "\x07\xffsave_word\xffostrel:/.//x" "\x01\xff\xffostrel://localhost/" "\x00" || status=1
  # URL, pattern, text, command key, window label
  fuzz_run config "ostrel://localhost/\xffmain\xffmain\xffbuiltin:app/version\xffmain" \
    "http://[::1]:80/a/../b?q#f\xffa*b?\xffaxxbc\xffbuiltin:channel/fetch\xffMain" \
    "ostrel:/.//x\xff\xff\xffsave_word\xffmain" "OSTREL://LocalHost:1/\xff*\xff\xff\xff" || status=1
  return "$status"
}

step "thread sanitizer: concurrent reads" thread_sanitizer
step "address+undefined sanitizers: ctest" address_sanitizer
step "fuzzing: requests, content types, the command channel, URLs, patterns, access" fuzzing

((failed)) && echo "sanitizers: failed: ${failures[*]}"
echo "sanitizers: $passed passed, $failed failed"
((failed == 0))
