#!/usr/bin/env bash
# scripts/run.sh as a new user meets it. As root on the test's bare X server, without any
# variable the test script sets for the browser engine: every program of the system is
# built, the services start (the storage's secret on no command line), the classroom device
# answers on its ports 80 and 554 ten seconds later and as long as Brasko runs, the
# cloud-disk window opens from the expand bar, a login there puts the user's name and picture
# on the start bar, and the program lives on; SIGTERM then ends Brasko (which run.sh became)
# and its services. As an ordinary user with the usual PATH and a sudo that records being
# asked: without the device's right run.sh asks sudo for it; once the program has it, run.sh
# asks nothing and the device runs as long as Brasko, ending even when it is killed.
# A second run.sh with nothing to build hands over to Brasko; a run.sh beside a stopped Brasko
# shows why it cannot start and ends with Brasko's failure status.
# usage: test_runsh.sh SOURCE_DIR BUILD_DIR
set -u
. "${BASH_SOURCE[0]%/*}/common.sh"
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
# The ordinary user's build folder: beside the build, on a file system where the program's
# right counts.
U=$(mktemp -d "$BUILD_DIR/runsh-user.XXXXXX")
chmod 755 "$T" "$U"
SHOTS=$BUILD_DIR/bin/screenshots
mkdir -p "$SHOTS"
RUN_PID=""
STARTED=()
# service_pid <host> <port>: the pid our server there names, empty when none answers.
service_pid() {
  server_pid "http://$1:$2"
}
cleanup() {
  [ -n "$RUN_PID" ] && kill -TERM "$RUN_PID" 2>/dev/null
  local pid
  for pid in "${STARTED[@]}" $(service_pid 127.0.0.1 "$WEB_PORT") $(service_pid 127.0.0.1 "$OSS_PORT") \
    $(service_pid "$DEVICE_HOST" 80); do
    kill -KILL "$pid" 2>/dev/null
  done
  rm -rf "$T" "$U"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

WEB_PORT=$(brasko_free_port)
OSS_PORT=$(brasko_free_port "$WEB_PORT")
# The device's ports are fixed: an address of this run's own.
DEVICE_HOST=$(brasko_new_host)
APP_DIR=$T/app

# run_sh: starts run.sh in the background as root starts it (no test variables).
run_sh() {
  (cd "$SOURCE_DIR" && exec env -u QTWEBENGINE_DISABLE_SANDBOX -u QTWEBENGINE_CHROMIUM_FLAGS -u LD_PRELOAD \
    -u BRASKO_CONNECT_GUARD_LOG -u QT_QPA_PLATFORM BRASKO_BUILD_DIR="$BUILD_DIR" BRASKO_APP_DIR="$APP_DIR" \
    BRASKO_WEB_PORT=$WEB_PORT BRASKO_OSS_PORT=$OSS_PORT BRASKO_DEVICE_HOST=$DEVICE_HOST \
    XDG_CONFIG_HOME="$T/config" XDG_DATA_HOME="$T/data" XDG_CACHE_HOME="$T/cache" \
    ./scripts/run.sh) >"$T/run.out" 2>&1 &
  RUN_PID=$!
}

# brasko_pid: the Brasko that run.sh became.
brasko_pid() {
  local name
  read -r name 2>/dev/null <"/proc/$RUN_PID/comm" && [ "$name" = Brasko ] && echo "$RUN_PID"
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

# rtsp_answers <host>: the device's stream server answers an RTSP request on port 554.
rtsp_answers() {
  local reply
  reply=$(exec 3<>"/dev/tcp/$1/554" &&
    printf 'OPTIONS rtsp://%s:554/film RTSP/1.0\r\nCSeq: 1\r\n\r\n' "$1" >&3 && timeout 3 head -n 1 <&3) 2>/dev/null
  [[ $reply == "RTSP/1.0 200"* ]]
}

# device_answers: the device answers on port 80 (control) and on port 554 (streams).
device_answers() {
  [[ $(curl -sf --max-time 3 "http://$DEVICE_HOST:80/__control/info" 2>/dev/null) == *'"server":"device-simulator"'* ]] &&
    rtsp_answers "$DEVICE_HOST"
}

# device_gone: nothing answers on either port any more.
device_gone() {
  ! (exec 3<>"/dev/tcp/$DEVICE_HOST/80") 2>/dev/null && ! (exec 3<>"/dev/tcp/$DEVICE_HOST/554") 2>/dev/null
}

# check_device_lives <run output>: the device started, and answers ten seconds later.
check_device_lives() {
  wait_for 20 grep -q "device: listening on $DEVICE_HOST:80" "$1" || {
    fail "device not started: $(cat "$1")"
    return 1
  }
  sleep 10
  device_answers || fail "the device does not answer on ports 80 and 554 ten seconds after it started"
}

# screenshot <file>: the whole screen as the user sees it.
screenshot() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$(xdotool getdisplaygeometry | tr ' ' x)" -i "$DISPLAY" \
    -frames:v 1 "$1"
}

# count_color <png> <x> <y> <w> <h> <r> <g> <b>: pixels of about that colour in the rectangle.
count_color() {
  ffmpeg -loglevel error -i "$1" -vf "crop=$4:$5:$2:$3" -f rawvideo -pix_fmt rgb24 - | od -An -v -tu1 -w3 |
    awk -v r="$6" -v g="$7" -v b="$8" '
      function d(a, b) { return a > b ? a - b : b - a }
      d($1, r) < 24 && d($2, g) < 24 && d($3, b) < 24 { n++ }
      END { print n + 0 }'
}

# web_requests <path pattern>: how many requests to the web service matched (grep -E on paths).
web_requests() {
  curl -sf "http://127.0.0.1:$WEB_PORT/__control/log" | grep -oE '"path":"[^"]*"' | grep -cE "$1"
}

mkdir -p "$APP_DIR"
run_sh
wait_for 300 brasko_pid >/dev/null || { cat "$T/run.out"; fail "run.sh did not start Brasko"; exit 1; }
PID=$(brasko_pid)
STARTED+=("$PID")
for program in Brasko Regmora Quenvaro.so web-service object-storage device-simulator; do
  [ -e "$BUILD_DIR/bin/$program" ] || fail "run.sh did not build $program"
done
grep -q "web-service: listening on 127.0.0.1:$WEB_PORT" "$T/run.out" || fail "web service not started: $(cat "$T/run.out")"
grep -q "object-storage: listening on 127.0.0.1:$OSS_PORT" "$T/run.out" || fail "storage not started"

# The storage's secret reaches it through its environment, never its command line, which
# every account can read.
SECRET=$(sed -n 's/^OssAccessKeySecret=//p' "$APP_DIR/deployment.ini")
STORAGE_PID=$(service_pid 127.0.0.1 "$OSS_PORT")
if [ -z "$SECRET" ] || [ -z "$STORAGE_PID" ]; then
  fail "no storage key or storage process: $(cat "$T/run.out")"
else
  tr '\0' '\n' <"/proc/$STORAGE_PID/cmdline" | grep -qF -- "$SECRET" && fail "the storage's command line holds its secret"
  tr '\0' '\n' <"/proc/$STORAGE_PID/environ" | grep -qxF "BRASKO_OSS_KEY_SECRET=$SECRET" ||
    fail "the storage did not get its secret through its environment"
fi

# The device may finish starting after Brasko: it is needed only once a training page opens.
check_device_lives "$T/run.out"

# On the desk: the start bar and its expand bar (86 px high), which slides out at start.
wait_for 30 window_of "$PID" 'h == 86' >/dev/null || fail "no expand bar"
wait_for 30 window_of "$PID" 'h != 86 && h < 200' >/dev/null || fail "no start bar"
sleep 1.5
read -r ex ey ew eh < <(window_of "$PID" 'h == 86')
# The expand bar's first of three buttons: Login, which opens the cloud-disk window.
bx=$ex
bw=$((ew / 3))
screenshot "$SHOTS/runsh_before_login.png"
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

# Log in as the page offers (its account is filled in): the keyboard to its button.
read -r wx wy ww wh < <(window_of "$PID" 'w == 1152 && h == 648')
xdotool mousemove $((wx + ww / 2)) $((wy + wh - 30)) click 1
sleep 0.5
xdotool key Tab Tab Tab space
wait_for 20 bash -c "[ \"\$(curl -sf http://127.0.0.1:$WEB_PORT/__control/log | grep -c 'clouddisk/avatar.png')\" -gt 0 ]" ||
  fail "no head image was fetched after the login: $(web_requests 'getwxinfobywxid') user information requests"
# The start bar's login button shows the user's picture (blue with a white figure) and name.
sleep 2
xdotool mousemove $((wx + 10)) $((wy + 10))
screenshot "$SHOTS/runsh_after_login.png"
after_blue=$(count_color "$SHOTS/runsh_after_login.png" "$bx" "$ey" "$bw" "$eh" 86 174 255)
before_blue=$(count_color "$SHOTS/runsh_before_login.png" "$bx" "$ey" "$bw" "$eh" 86 174 255)
echo "login button: avatar blue $before_blue -> $after_blue pixels"
[ "$after_blue" -gt $((before_blue + 400)) ] ||
  fail "the start bar does not show the user's picture after the login ($before_blue -> $after_blue blue pixels, see $SHOTS)"

LOG=$(cat "$APP_DIR"/logs/*.log 2>/dev/null)
grep -q "running as root: the browser engine runs without its sandbox" <<<"$LOG" || fail "no sandbox line in the log"
grep -q "Program ended" <<<"$LOG" && fail "the log tells of an unexpected end"
kill -0 "$PID" 2>/dev/null || fail "Brasko ended after the login"
device_answers || fail "the device stopped answering while Brasko runs"
DEVICE_PID=$(service_pid "$DEVICE_HOST" 80)

# SIGTERM: Brasko quits through its quit sequence, and its services end with it.
kill -TERM "$PID"
wait_for 20 bash -c "! kill -0 $RUN_PID 2>/dev/null" || fail "run.sh did not end after Brasko"
wait "$RUN_PID"
status=$?
RUN_PID=""
[ "$status" -eq 0 ] || fail "run.sh ended with status $status: $(tail -n 5 "$T/run.out")"
[ -z "$(service_pid 127.0.0.1 "$WEB_PORT")" ] || fail "the web service still runs"
[ -z "$(service_pid 127.0.0.1 "$OSS_PORT")" ] || fail "the storage still runs"
wait_for 5 device_gone || fail "the device still answers after Brasko quit"
[ -n "$DEVICE_PID" ] && running "$DEVICE_PID" && fail "the device process still runs after Brasko quit"

# An ordinary user (nobody) with the usual PATH, whose sudo only records that it was asked.
# His build folder holds the programs of this build, nothing left to build, and a device
# program of his own that can be given the right.
USER_HOME=$T/user
mkdir -p "$USER_HOME/bin" "$USER_HOME/app" "$U/bin"
cat >"$USER_HOME/bin/sudo" <<EOF
#!/bin/sh
echo "\$*" >>"$USER_HOME/sudo.log"
exit 1
EOF
chmod 755 "$USER_HOME/bin/sudo"
: >"$USER_HOME/sudo.log"
for program in Brasko Regmora Quenvaro.so web-service object-storage; do
  ln -s "$BUILD_DIR/bin/$program" "$U/bin/$program"
done
cp "$BUILD_DIR/bin/device-simulator" "$U/bin/device-simulator"
: >"$U/CMakeCache.txt"
{
  for target in Brasko Regmora Quenvaro web-service object-storage device-simulator; do
    file=$target
    [ "$target" = Quenvaro ] && file=Quenvaro.so
    echo "build $target: phony bin/$file"
  done
} >"$U/build.ninja"
chown -R nobody: "$USER_HOME"

# run_sh_user: run.sh started by him as he starts it.
run_sh_user() {
  (cd "$SOURCE_DIR" && exec env -i HOME="$USER_HOME" PATH="$USER_HOME/bin:/usr/local/bin:/usr/bin:/bin" \
    DISPLAY="$DISPLAY" BRASKO_BUILD_DIR="$U" BRASKO_APP_DIR="$USER_HOME/app" \
    BRASKO_WEB_PORT=$WEB_PORT BRASKO_OSS_PORT=$OSS_PORT BRASKO_DEVICE_HOST=$DEVICE_HOST \
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- ./scripts/run.sh) >"$T/user.out" 2>&1 &
  RUN_PID=$!
}

# end_brasko: quits his Brasko; run.sh ends with it.
end_brasko() {
  local pid
  pid=$(brasko_pid) && kill -TERM "$pid"
  wait_for 20 bash -c "! kill -0 $RUN_PID 2>/dev/null" || fail "his run.sh did not end after Brasko"
  RUN_PID=""
}

# Without the right, run.sh asks sudo for it (this sudo refuses) and says what follows.
run_sh_user
wait_for 60 brasko_pid >/dev/null || fail "his run.sh did not start Brasko: $(cat "$T/user.out")"
STARTED+=("$(brasko_pid)")
grep -qx "setcap cap_net_bind_service=+ep $U/bin/device-simulator" "$USER_HOME/sudo.log" ||
  fail "run.sh did not ask sudo for the device's right: $(cat "$USER_HOME/sudo.log")"
grep -q "device: not started" "$T/user.out" || fail "run.sh did not tell that the device cannot start"
end_brasko

# With the right given, a second run.sh asks sudo nothing, and the device runs as his.
setcap cap_net_bind_service=+ep "$U/bin/device-simulator" || fail "setcap failed"
: >"$USER_HOME/sudo.log"
run_sh_user
wait_for 60 brasko_pid >/dev/null || fail "his second run.sh did not start Brasko: $(cat "$T/user.out")"
STARTED+=("$(brasko_pid)")
check_device_lives "$T/user.out"
[ -s "$USER_HOME/sudo.log" ] && fail "his second run.sh asked sudo: $(cat "$USER_HOME/sudo.log")"
DEVICE_PID=$(service_pid "$DEVICE_HOST" 80)
[ -n "$DEVICE_PID" ] && [ "$(stat -c %u "/proc/$DEVICE_PID")" = "$(id -u nobody)" ] ||
  fail "the device does not run as the user"
# run.sh (now Brasko) killed: the device ends with it, no orphan is left.
kill -KILL "$RUN_PID"
wait "$RUN_PID" 2>/dev/null
RUN_PID=""
device_ended() { ! running "$DEVICE_PID"; }
wait_for 5 device_ended || fail "the device outlived run.sh"
for pid in "${STARTED[@]}" $(service_pid 127.0.0.1 "$WEB_PORT") $(service_pid 127.0.0.1 "$OSS_PORT"); do
  kill -TERM "$pid" 2>/dev/null
done
services_gone() {
  [ -z "$(service_pid 127.0.0.1 "$WEB_PORT")" ] && [ -z "$(service_pid 127.0.0.1 "$OSS_PORT")" ]
}
wait_for 10 services_gone || fail "his services did not end"

# A second start with nothing to build hands over to Brasko (its road is checked program by
# program in test_runsh_services; the time here is told, not judged: load changes it).
start=$(date +%s%N)
run_sh
wait_for 30 brasko_pid >/dev/null || fail "the second run.sh did not start Brasko: $(cat "$T/run.out")"
ms=$((($(date +%s%N) - start) / 1000000))
echo "second run.sh: Brasko started after $ms ms"
PID=$(brasko_pid) && STARTED+=("$PID")

# A start beside a stopped Brasko (SIGSTOP: the kernel still takes connections for it): the new
# Brasko says in a box that it cannot tell whether one runs, and once the box is closed with its
# button, run.sh (which became it) ends with its failure.
FIRST_RUN=$RUN_PID
# Up (its windows come after it took the channel), then stopped.
wait_for 60 window_of "$PID" 'h > 0' >/dev/null || fail "the second run.sh's Brasko shows no window"
kill -STOP "$PID"
run_sh
box() { window_of "$RUN_PID" 'w < 1000 && h > 300 && h < 700'; }
if wait_for 120 box >/dev/null; then
  read -r bx by bw bh < <(box)
  sleep 0.5
  screenshot "$SHOTS/runsh_stopped_first.png"
  # Its one button lies in its middle, four fifths down.
  xdotool mousemove $((bx + bw / 2)) $((by + bh * 79 / 100)) click 1
  wait_for 60 bash -c "! kill -0 $RUN_PID 2>/dev/null" || fail "run.sh did not end after its box was closed"
  wait "$RUN_PID"
  status=$?
  [ "$status" -eq 1 ] || fail "run.sh beside a stopped Brasko ended with status $status: $(tail -n 5 "$T/run.out")"
else
  fail "no box from a start beside a stopped Brasko: $(tail -n 5 "$T/run.out")"
  kill -TERM "$RUN_PID"
fi
RUN_PID=$FIRST_RUN
kill -CONT "$PID"
kill -TERM "$PID"
wait_for 20 bash -c "! kill -0 $RUN_PID 2>/dev/null" || fail "the second run.sh did not end after Brasko"
RUN_PID=""

finish "run.sh as root and as a user: built, started, the device up while Brasko runs, logged in, quit cleanly; beside a stopped Brasko it failed, told"
