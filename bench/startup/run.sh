#!/usr/bin/env bash
# usage: bench/startup/run.sh BUILD [REF] [ROUNDS] [REF...]
# Start-up of BUILD's program against the programs built from the git revisions REF (default
# HEAD; each exported with git archive into a cache folder and built there), in one run under
# a private Xvfb. The first REF is the reference the others are compared with.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "$1"); REF=${2:-HEAD}; ROUNDS=${3:-7}
REFS=("$REF" "${@:4}")
cmake --build "$BUILD" -j 3 --target Brasko bench_startup
programs=()
for ref in "${REFS[@]}"; do
  SHA=$(git rev-parse --short "$ref")
  REFDIR=${BRASKO_BENCH_CACHE:-/tmp/brasko-bench-startup}/$SHA
  if [ ! -x "$REFDIR/build/bin/Brasko" ]; then
    mkdir -p "$REFDIR/src"
    git archive "$ref" | tar -x -C "$REFDIR/src"
    cmake -S "$REFDIR/src" -B "$REFDIR/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$REFDIR/build" -j 3 --target Brasko
  fi
  programs+=("$REFDIR/build/bin/Brasko")
done
. scripts/test-env.sh
trap brasko_stop_env EXIT
brasko_start_xvfb
"$BUILD/bin/bench_startup" "${programs[@]}" "$BUILD/bin/Brasko" "$ROUNDS"
