#!/usr/bin/env bash
# Installs what is missing, builds Brasko (Release) into build/release, gives the classroom
# device's stand-in the right to listen on its ports (asking sudo once), and then becomes
# scripts/brasko-start.sh, which starts and proves the local services and becomes Brasko (the
# same process all along: Brasko's exit status is run.sh's).
#   BRASKO_APP_DIR      application folder (default: the program's folder, build/release/bin)
#   BRASKO_BUILD_DIR    build folder (default build/release; configured as Release when new)
#   BRASKO_WEB_PORT, BRASKO_OSS_PORT, BRASKO_DEVICE_HOST
#                       where the services listen (18080, 18090, 127.0.0.42): see brasko-start.sh
# The road of a start with nothing to do is kept short: what was checked is not checked
# again, and waits and checks run inside bash rather than as programs.
set -euo pipefail
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac

BUILD=${BRASKO_BUILD_DIR:-build/release}
case $BUILD in
/*) BIN=$BUILD/bin ;;
*) BIN=$PWD/$BUILD/bin ;;
esac
APP_DIR=${BRASKO_APP_DIR:-$BIN}
# Every program of the system: Brasko, the registrar that makes screen recording possible,
# the browser plug-in, and the local services.
targets=(Brasko Regmora Quenvaro)
programs=(Brasko Regmora Quenvaro.so)
for tool in web-service:web-service object-storage:object-storage device:device-simulator; do
  [ -f "tools/${tool%%:*}/CMakeLists.txt" ] && targets+=("${tool#*:}") && programs+=("${tool#*:}")
done

# A start with nothing new skips the package check and the build check (ninja, which also has
# CMake look through the source folders): the stamp of the last check that passed is newer
# than the installed packages and than every file and folder of the source tree (the build
# and application folders left out), and every program is there.
CHECKED=$BUILD/.run-checked
checked() {
  local program
  [ -f "$CHECKED" ] && [ "$CHECKED" -nt /var/lib/dpkg/status ] || return 1
  for program in "${programs[@]}"; do [ -e "$BIN/$program" ] || return 1; done
  [ -z "$(find . \( -path ./.git -o -path './build*' -o -path "./${BUILD#./}" -o -path "./${APP_DIR#"$PWD"/}" \) \
    -prune -o -newer "$CHECKED" -print -quit 2>/dev/null)" ]
}
if ! checked; then
  ./scripts/install-deps.sh
  # An existing tree keeps its settings and re-configures itself when a build file changed,
  # so it is configured only when new.
  if [ ! -f "$BUILD/CMakeCache.txt" ] || [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  # (A build folder this user may not write is checked again next time.)
  { : >"$CHECKED.new"; } 2>/dev/null || true
  # (pipefail: a failed build ends the script)
  ninja -C "$BUILD" "${targets[@]}" | while IFS= read -r line; do
    case $line in "ninja: Entering directory"* | "ninja: no work to do"*) ;; *) printf '%s\n' "$line" ;; esac
  done
  [ ! -f "$CHECKED.new" ] || mv -f "$CHECKED.new" "$CHECKED"
fi

# The classroom device listens on ports 80 and 554 like the real one; an ordinary user needs
# the right to bind them, given to the program once (with sudo, as the packages are installed;
# a rebuilt program needs it again). Without it the device is not started (brasko-start.sh
# says so).
if [ "$EUID" -ne 0 ] && [ -x "$BIN/device-simulator" ] &&
  [[ $(PATH="$PATH:/usr/sbin:/sbin" getcap "$BIN/device-simulator" 2>/dev/null) != *cap_net_bind_service* ]]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "device: granting the stand-in the right to listen on ports 80 and 554 (sudo setcap)"
    sudo setcap cap_net_bind_service=+ep "$BIN/device-simulator" || true
  else
    echo "device: sudo is not installed, so the stand-in cannot be given the right to listen on" \
      "ports 80 and 554" >&2
  fi
fi

exec ./scripts/brasko-start.sh --bin "$BIN" --app-dir "$APP_DIR" "$@"
