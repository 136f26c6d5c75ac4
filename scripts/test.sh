#!/usr/bin/env bash
# Installs what is needed, builds (a compiler warning is an error), and runs every test under
# a virtual display.
#   BRASKO_BUILD_DIR   build folder (default build/test)
#   CTEST_ARGS         extra arguments for ctest (e.g. "-R board")
#   BRASKO_SKIP_SANITIZE=1 skips the sanitizer build and its runs (BRASKO_SKIP_ASAN=1 too)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=${BRASKO_BUILD_DIR:-build/test}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASKO_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# Not under the sanitizers: the browser engine's tests (its own allocator and sandbox do not
# run beside AddressSanitizer) and the kill trials (hundreds of program starts: too slow).
# The crash-dump test crashes on purpose (UBSan stops the division by zero first). The
# annotation test runs on its own with leak detection on.
SANITIZE_EXCLUDE='^(test_clouddisk.*|test_killtrials|test_crashdump|test_markview)$'

# The suite again from a build of its own with AddressSanitizer and UBSan (clang), which
# also holds the fuzz targets: each runs a fixed number of inputs over its seed corpus.
SAN_BUILD=${BRASKO_SANITIZE_BUILD_DIR:-build/sanitize}
SKIP_SANITIZE=${BRASKO_SKIP_SANITIZE:-${BRASKO_SKIP_ASAN:-}}
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -z "$SKIP_SANITIZE" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASKO_FUZZ=ON >/dev/null
  cmake --build "$SAN_BUILD" -j "$JOBS"
fi

. scripts/test-env.sh
trap brasko_stop_env EXIT
brasko_start_xvfb
brasko_start_pulse
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb

if [ -z "$SKIP_SANITIZE" ]; then
  echo "== Under AddressSanitizer and UBSan, and the fuzz targets"
  # shellcheck disable=SC2086
  ctest --test-dir "$SAN_BUILD" --output-on-failure -j "$JOBS" -E "$SANITIZE_EXCLUDE" ${CTEST_ARGS:-}
  echo "== Screen annotation opened and closed 50 times, leaks reported"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ctest --test-dir "$SAN_BUILD" --output-on-failure -R '^test_markview$'
  echo "== All tests"
fi

# shellcheck disable=SC2086
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
