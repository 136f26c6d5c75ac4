#!/usr/bin/env bash
# Installs what is needed, builds (a compiler warning is an error), and runs every test under
# a virtual display.
#   BRASKO_BUILD_DIR   build folder (default build/test)
#   CTEST_ARGS         extra arguments for ctest (e.g. "-R board")
#   BRASKO_SKIP_ASAN=1 skips the AddressSanitizer run of the board-file tests
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=${BRASKO_BUILD_DIR:-build/test}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASKO_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The board files are saved by worker threads while pages come and go: that test also
# runs under AddressSanitizer, from a build of its own.
ASAN_BUILD=${BRASKO_ASAN_BUILD_DIR:-build/asan}
export ASAN_OPTIONS=detect_leaks=0
if [ -z "${BRASKO_SKIP_ASAN:-}" ]; then
  cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASKO_ASAN=ON -DBRASKO_WERROR=ON >/dev/null
  cmake --build "$ASAN_BUILD" -j "$JOBS" --target test_boardfiles web-service object-storage
fi

. scripts/test-env.sh
trap brasko_stop_env EXIT
brasko_start_xvfb
brasko_start_pulse
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb

if [ -z "${BRASKO_SKIP_ASAN:-}" ]; then
  echo "== Board files under AddressSanitizer"
  ctest --test-dir "$ASAN_BUILD" --output-on-failure -R '^test_boardfiles$'
  echo "== All tests"
fi

# shellcheck disable=SC2086
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
