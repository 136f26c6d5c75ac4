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

# A second build with AddressSanitizer and UBSan (clang), which also holds the fuzz targets
# (each runs a fixed number of inputs over its seed corpus). It covers the code that reads
# and writes files and answers from outside: parsers, storage, page files, the upload queue,
# the copy to a stick, the browser plug-in, the board's pages and annotation; the shell's
# windows and the media players run in the main build only (CI time).
SANITIZE_TESTS=(
  fuzz_scenestate fuzz_pagelist fuzz_webanswer fuzz_devicelisting fuzz_storageanswer fuzz_uploadqueue
  fuzz_cloudboards test_clouddayanswer
  test_logger test_networkmanager test_atomicfile test_ossclient test_objectstorage test_peerbounds
  test_autostartentry test_localservicecheck test_comregistry test_volumewatcher test_logbudget test_ffmpeglog
  test_scenestate test_heldwork test_pagelist test_boardsave test_downloadboardpage test_boarditems
  test_resizeableitems test_boardinput test_basescene test_boardfiles test_boardlist test_boardlistcloud
  test_multipen test_picturereader test_pagepictures test_pixmaptools test_ossxmlanswer test_inifiles
  test_uploadqueue test_uploadindex test_pageuploads test_videoinfo
  test_videoapi test_recordlisting test_httpdownload test_copyjob
  test_quenvaro test_quenvaro_run test_downloadengine test_commandline test_debuglog test_quenvaro_window
)
SAN_BUILD=${BRASKO_SANITIZE_BUILD_DIR:-build/sanitize}
SKIP_SANITIZE=${BRASKO_SKIP_SANITIZE:-${BRASKO_SKIP_ASAN:-}}
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -z "$SKIP_SANITIZE" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASKO_FUZZ=ON >/dev/null
  cmake --build "$SAN_BUILD" -j "$JOBS" --target "${SANITIZE_TESTS[@]}" test_markview \
    web-service object-storage device-simulator
fi
# The browser plug-in's download engine and control (their connect, read and installer threads)
# and its X error traps under ThreadSanitizer, in a build of their own holding these tests only.
TSAN_TESTS=(test_downloadengine test_quenvaro test_quenvaro_run test_debuglog test_quenvaro_window
  test_x11connection)
TSAN_BUILD=${BRASKO_TSAN_BUILD_DIR:-build/tsan}
if [ -z "$SKIP_SANITIZE" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
  cmake --build "$TSAN_BUILD" -j "$JOBS" --target "${TSAN_TESTS[@]}"
fi

. scripts/test-env.sh
trap brasko_stop_env EXIT
brasko_start_xvfb
brasko_start_wm_display
brasko_start_pulse
export QT_QPA_PLATFORM=xcb

if [ -z "$SKIP_SANITIZE" ]; then
  echo "== Under AddressSanitizer and UBSan, and the fuzz targets"
  SANITIZE_REGEX="^($(IFS='|'; echo "${SANITIZE_TESTS[*]}"))\$"
  ctest --test-dir "$SAN_BUILD" --output-on-failure -j "$JOBS" -R "$SANITIZE_REGEX"
  echo "== Screen annotation opened and closed 50 times, leaks reported"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ctest --test-dir "$SAN_BUILD" --output-on-failure -R '^test_markview$'
  echo "== The plug-in's engine and control under ThreadSanitizer"
  # Started directly and side by side (they mostly wait): the connection guard CTest preloads
  # would carry the sanitizer into the programs the tests start (openssl, nm). Qt is not
  # instrumented: its own calls are left out.
  TSAN_BIN=$(cd "$TSAN_BUILD" && pwd)/bin
  tsan_pids=()
  for t in "${TSAN_TESTS[@]}"; do
    BRASKO_BIN_DIR="$TSAN_BIN" TSAN_OPTIONS=ignore_noninstrumented_modules=1 \
      timeout 600 "$TSAN_BIN/$t" -silent >"$TSAN_BUILD/$t.log" 2>&1 &
    tsan_pids+=($!)
  done
  tsan_failed=0
  for i in "${!tsan_pids[@]}"; do
    if wait "${tsan_pids[$i]}"; then
      echo "${TSAN_TESTS[$i]}: passed"
    else
      echo "${TSAN_TESTS[$i]}: FAILED"; cat "$TSAN_BUILD/${TSAN_TESTS[$i]}.log"; tsan_failed=1
    fi
  done
  [ "$tsan_failed" -eq 0 ]
  echo "== All tests"
fi

# shellcheck disable=SC2086
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
