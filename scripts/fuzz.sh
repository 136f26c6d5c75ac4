#!/usr/bin/env bash
# Builds the fuzz targets (clang, with AddressSanitizer and UBSan) and runs each for a
# while over its seed corpus; crashes, hangs and sanitizer reports are kept in
# build/fuzz/findings/<target>/.
#   FUZZ_SECONDS   time per target (default 600)
#   FUZZ_TARGETS   targets to run (default all)
#   FUZZ_JOBS      targets run at once (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=${BRASKO_FUZZ_BUILD_DIR:-build/fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-600}
JOBS=${FUZZ_JOBS:-$(nproc)}
export ASAN_OPTIONS=detect_leaks=0
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASKO_FUZZ=ON >/dev/null
TARGETS=${FUZZ_TARGETS:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//' | tr '\n' ' ')}
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$(nproc)" --target $TARGETS

run_one() {
  local t=$1 out="$BUILD/findings/$1" work="$BUILD/corpus-work/$1" dict=()
  mkdir -p "$out" "$work"
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  "$BUILD/bin/$t" -max_total_time="$SECONDS_EACH" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "${dict[@]}" "$work" "fuzz/corpus/$t" >"$out/log.txt" 2>&1 || true
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/log.txt" | grep -o '[0-9]*$' || echo 0)
  local found
  found=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  echo "$t: ${runs:-0} executions in ${SECONDS_EACH} s, ${found} findings (log: $out/log.txt)"
}
export -f run_one
export BUILD SECONDS_EACH
# shellcheck disable=SC2086
printf '%s\n' $TARGETS | xargs -P "$JOBS" -I{} bash -c 'run_one {}'
