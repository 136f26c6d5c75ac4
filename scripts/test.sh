#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under a virtual display.
#   BRASKO_BUILD_DIR   build folder (default build/test)
#   CTEST_ARGS         extra arguments for ctest (e.g. "-R board")
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=${BRASKO_BUILD_DIR:-build/test}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$JOBS"

. scripts/test-env.sh
trap brasko_stop_env EXIT
brasko_start_xvfb
brasko_start_pulse
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb

# shellcheck disable=SC2086
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
