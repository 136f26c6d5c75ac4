#!/usr/bin/env bash
# usage: bench/startup/run.sh BUILD [REF] [ROUNDS]
# Start-up of BUILD's program against the program built from the git revision REF (default
# HEAD, exported with git archive into a cache folder and built there), in one run under a
# private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "$1"); REF=${2:-HEAD}; ROUNDS=${3:-7}
SHA=$(git rev-parse --short "$REF")
REFDIR=${BRASKO_BENCH_CACHE:-/tmp/brasko-bench-startup}/$SHA
if [ ! -x "$REFDIR/build/bin/Brasko" ]; then
  mkdir -p "$REFDIR/src"
  git archive "$REF" | tar -x -C "$REFDIR/src"
  cmake -S "$REFDIR/src" -B "$REFDIR/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$REFDIR/build" -j 3 --target Brasko
fi
cmake --build "$BUILD" -j 3 --target Brasko bench_startup
. scripts/test-env.sh
trap brasko_stop_env EXIT
brasko_start_xvfb
"$BUILD/bin/bench_startup" "$REFDIR/build/bin/Brasko" "$BUILD/bin/Brasko" "$ROUNDS"
