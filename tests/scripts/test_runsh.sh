#!/usr/bin/env bash
# scripts/run.sh as a new user meets it, as root on the test's bare X server, without any
# variable the test script sets for the browser engine: every program of the system is
# built, the services start, Brasko starts on the desk, the cloud-disk window opens from the
# expand bar and the program lives on; SIGTERM then ends Brasko, run.sh and its services.
# A second run.sh with nothing to build hands over to Brasko within a second.
# usage: test_runsh.sh SOURCE_DIR BUILD_DIR
set -u
SOURCE_DIR=$(cd "$1" && pwd)
BUILD_DIR=$(cd "$2" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: run.sh as root needs root"
  exit 77
fi
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "FAIL: no X display" >&2
  exit 1
fi
T=$(mktemp -d "${TMPDIR:-/tmp}/brasko-runsh.XXXXXX")
RUN_PID=""
# service_pid <host> <port>: the pid our server there names, empty when none answers.
service_pid() {
  curl -sf --max-time 2 "http://$1:$2/__control/info" 2>/dev/null | sed -n 's/.*"pid":\([0-9]*\).*/\1/p'
}
cleanup() {
  [ -n "$RUN_PID" ] && kill -TERM "$RUN_PID" 2>/dev/null
  pkill -KILL -f "^$BUILD_DIR/bin/Brasko" 2>/dev/null
  local pid
  for pid in $(service_pid 127.0.0.1 $WEB_PORT) $(service_pid 127.0.0.1 $OSS_PORT) $(service_pid $DEVICE_HOST 80); do
    kill "$pid" 2>/dev/null
  done
  rm -rf "$T"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

WEB_PORT=18480
OSS_PORT=18490
DEVICE_HOST=127.0.0.77
APP_DIR=$T/app

# run_sh: starts run.sh in the background as the user starts it (no test variables).
run_sh() {
  (cd "$SOURCE_DIR" && exec env -u QTWEBENGINE_DISABLE_SANDBOX -u QTWEBENGINE_CHROMIUM_FLAGS -u LD_PRELOAD \
    -u BRASKO_CONNECT_GUARD_LOG -u QT_QPA_PLATFORM BRASKO_BUILD_DIR="$BUILD_DIR" BRASKO_APP_DIR="$APP_DIR" \
    BRASKO_WEB_PORT=$WEB_PORT BRASKO_OSS_PORT=$OSS_PORT BRASKO_DEVICE_HOST=$DEVICE_HOST \
    XDG_CONFIG_HOME="$T/config" XDG_DATA_HOME="$T/data" XDG_CACHE_HOME="$T/cache" \
    ./scripts/run.sh) >"$T/run.out" 2>&1 &
  RUN_PID=$!
}

# brasko_pid: the Brasko that run.sh started.
brasko_pid() {
  local pid
  pid=$(pgrep -P "$RUN_PID" -x Brasko | head -n 1)
  [ -n "$pid" ] && echo "$pid"
}

# window_of <pid> <test>: a visible window of the process whose "x y w h" passes the test (awk).
window_of() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    if awk -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" "BEGIN { exit !($2) }"; then
      echo "$X $Y $WIDTH $HEIGHT"
      return 0
    fi
  done
  return 1
}

# wait_for <seconds> <command...>
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

mkdir -p "$APP_DIR"
run_sh
wait_for 300 brasko_pid >/dev/null || { cat "$T/run.out"; fail "run.sh did not start Brasko"; exit 1; }
PID=$(brasko_pid)
for program in Brasko Regmora Quenvaro.so web-service object-storage device-simulator; do
  [ -e "$BUILD_DIR/bin/$program" ] || fail "run.sh did not build $program"
done
grep -q "web-service: listening on 127.0.0.1:$WEB_PORT" "$T/run.out" || fail "web service not started: $(cat "$T/run.out")"
grep -q "object-storage: listening on 127.0.0.1:$OSS_PORT" "$T/run.out" || fail "storage not started"
# The device may finish starting after Brasko: it is needed only once a training page opens.
wait_for 10 grep -q "device: listening on $DEVICE_HOST:80" "$T/run.out" || fail "device not started"

# On the desk: the start bar and its expand bar (86 px high), which slides out at start.
wait_for 30 window_of "$PID" 'h == 86' >/dev/null || fail "no expand bar"
wait_for 30 window_of "$PID" 'h != 86 && h < 200' >/dev/null || fail "no start bar"
sleep 1.5
read -r ex ey ew eh < <(window_of "$PID" 'h == 86')
read -r sx sy sw sh < <(window_of "$PID" 'h != 86 && h < 200')
# The expand bar's first of three buttons: Login, which opens the cloud-disk window.
cx=$((ex + ew / 6))
cy=$((ey + eh / 2))
xdotool mousemove "$cx" "$cy" click 1
opened() {
  window_of "$PID" 'w == 1152 && h == 648' >/dev/null &&
    curl -sf "http://127.0.0.1:$WEB_PORT/__control/log" | grep -q 'clouddisk/embeddedLogin'
}
wait_for 40 opened || fail "the cloud-disk window did not open"
# The browser engine has started its page; the program must live on.
sleep 3
kill -0 "$PID" 2>/dev/null || fail "Brasko ended after the cloud-disk window opened: $(tail -n 5 "$T/run.out")"
LOG=$(cat "$APP_DIR"/logs/*.log 2>/dev/null)
grep -q "running as root: the browser engine runs without its sandbox" <<<"$LOG" || fail "no sandbox line in the log"
grep -q "Program ended" <<<"$LOG" && fail "the log tells of an unexpected end"

# SIGTERM: Brasko quits through its quit sequence, run.sh ends and stops its services.
kill -TERM "$PID"
wait_for 20 bash -c "! kill -0 $RUN_PID 2>/dev/null" || fail "run.sh did not end after Brasko"
wait "$RUN_PID"
status=$?
RUN_PID=""
[ "$status" -eq 0 ] || fail "run.sh ended with status $status: $(tail -n 5 "$T/run.out")"
[ -z "$(service_pid 127.0.0.1 $WEB_PORT)" ] || fail "the web service still runs"
[ -z "$(service_pid 127.0.0.1 $OSS_PORT)" ] || fail "the storage still runs"
[ -z "$(service_pid $DEVICE_HOST 80)" ] || fail "the device still runs"

# A second start with nothing to build hands over to Brasko quickly.
start=$(date +%s%N)
run_sh
wait_for 30 brasko_pid >/dev/null || fail "the second run.sh did not start Brasko: $(cat "$T/run.out")"
ms=$((($(date +%s%N) - start) / 1000000))
echo "second run.sh: Brasko started after $ms ms"
[ "$ms" -lt 5000 ] || fail "the second run.sh took $ms ms to start Brasko"
PID=$(brasko_pid) && kill -TERM "$PID"
wait_for 20 bash -c "! kill -0 $RUN_PID 2>/dev/null" || fail "the second run.sh did not end after Brasko"
RUN_PID=""

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "run.sh as root: built, started, the cloud disk opened, quit cleanly"
