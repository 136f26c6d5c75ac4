#!/usr/bin/env bash
# The start with the user's log-in, as a desktop session makes it. Brasko, started once by
# hand, writes its autostart entry; the entry's Exec, parsed and run by the desktop's own
# launcher (gio launch) with a log-in's clean environment (HOME, XDG folders, DISPLAY) and no
# terminal, starts the local services, proves them and becomes Brasko on them. Another account
# listens on the usual web port: it is sent nothing, and Brasko is given this user's own
# service elsewhere; when Brasko quits, its services end. A program folder without the starter
# (a real installation) has its entry run the program itself.
# usage: test_autostart.sh SOURCE_DIR BUILD_DIR
set -u
. "${BASH_SOURCE[0]%/*}/common.sh"
BUILD_DIR=$(cd "$2" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: acting as another account needs root"
  exit 77
fi
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "FAIL: no X display" >&2
  exit 1
fi
T=$(mktemp -d "${TMPDIR:-/tmp}/brasko-autostart.XXXXXX")
# A program folder without the starter: on the build's file system, for a hard link.
P=$(mktemp -d "$BUILD_DIR/autostart-plain.XXXXXX")
chmod 755 "$T"
KILL=()
cleanup() {
  local pid
  for pid in "${KILL[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$T" "$P"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

WEB_PORT=$(brasko_free_port)
OSS_PORT=$(brasko_free_port "$WEB_PORT")
DEVICE_HOST=$(brasko_new_host)
HOME_DIR=$T/home
mkdir -p "$HOME_DIR"

# login_env: a log-in's environment: his home and its folders, the display, the usual PATH;
# the service ports of this test's own (the starter's settings, as in run.sh's tests).
login_env() {
  echo "HOME=$HOME_DIR" "XDG_CONFIG_HOME=$HOME_DIR/.config" "XDG_DATA_HOME=$HOME_DIR/.local/share" \
    "XDG_CACHE_HOME=$HOME_DIR/.cache" "DISPLAY=$DISPLAY" "PATH=/usr/local/bin:/usr/bin:/bin" \
    "BRASKO_WEB_PORT=$WEB_PORT" "BRASKO_OSS_PORT=$OSS_PORT" "BRASKO_DEVICE_HOST=$DEVICE_HOST"
}

# brasko_on <app folder>: the pid of the Brasko running on that folder, once one does.
brasko_on() {
  local proc comm
  for proc in /proc/[0-9]*; do
    { read -r comm <"$proc/comm"; } 2>/dev/null || continue
    [ "$comm" = Brasko ] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "BRASKO_APP_DIR=$1" && echo "${proc#/proc/}" && return 0
  done
  return 1
}

# exec_of <entry>: the Exec line of a desktop entry.
exec_of() {
  sed -n 's/^Exec=//p' "$1"
}

# write_entry <program> <app folder>: Brasko started by hand on the folder (a deployment that
# reaches nothing) writes its entry; it is quit again.
write_entry() {
  local pid
  mkdir -p "$2"
  printf '[Deployment]\nWebServiceBaseUrl=http://127.0.0.1:9\nCloudDiskBaseUrl=http://127.0.0.1:9/disk\nOssEndpoint=http://127.0.0.1:9\nUploadBucketPublicUrl=http://127.0.0.1:9/braskosave/\n' \
    >"$2/deployment.ini"
  rm -f "$HOME_DIR/.config/autostart/Brasko.desktop"
  # shellcheck disable=SC2046 # one word per variable
  env -i $(login_env) BRASKO_APP_DIR="$2" "$1" </dev/null >"$T/first.out" 2>&1 &
  pid=$!
  KILL+=("$pid")
  wait_for 60 test -s "$HOME_DIR/.config/autostart/Brasko.desktop" || fail "Brasko wrote no autostart entry"
  kill -TERM "$pid"
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "Brasko did not quit"
  wait "$pid" 2>/dev/null
}

# 1. A real installation: nothing beside the program runs in its place.
ln "$BUILD_DIR/bin/Brasko" "$P/Brasko"
write_entry "$P/Brasko" "$T/plain-app"
[ "$(exec_of "$HOME_DIR/.config/autostart/Brasko.desktop")" = "\"$P/Brasko\"" ] ||
  fail "a folder without the starter: the entry does not run the program itself: $(exec_of "$HOME_DIR/.config/autostart/Brasko.desktop")"

# 2. The build's folder holds the starter: the entry runs it, by its absolute path, on this
# application folder.
APP=$T/app
write_entry "$BUILD_DIR/bin/Brasko" "$APP"
ENTRY=$HOME_DIR/.config/autostart/Brasko.desktop
[ "$(exec_of "$ENTRY")" = "\"$BUILD_DIR/bin/brasko-start.sh\" \"--app-dir\" \"$APP\"" ] ||
  fail "the entry does not run the starter: $(exec_of "$ENTRY")"
desktop-file-validate "$ENTRY" || fail "the entry is not a valid desktop entry"

# Another account listens on the usual web port.
mkdir -p "$T/stranger"
chown nobody: "$T/stranger"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$BUILD_DIR/bin/web-service" --host 127.0.0.1 \
  --port "$WEB_PORT" --root "$T/stranger" >"$T/stranger.out" 2>&1 &
KILL+=("$!")
wait_for 30 grep -q '^PORT ' "$T/stranger.out" || fail "the stranger's web service did not start: $(cat "$T/stranger.out")"

# The log-in: the desktop's launcher runs the entry, without a terminal.
# shellcheck disable=SC2046 # one word per variable
(exec env -i $(login_env) setsid gio launch "$ENTRY") </dev/null >"$T/login.out" 2>&1
wait_for 120 brasko_on "$APP" >/dev/null || {
  fail "the log-in did not start Brasko: $(cat "$T/login.out")"
  finish ""
}
PID=$(brasko_on "$APP")
KILL+=("$PID")
grep -q "web-service: 127.0.0.1:$WEB_PORT is held by a program of another user (uid $(id -u nobody))" "$T/login.out" ||
  fail "the start did not tell that the web port is another account's: $(cat "$T/login.out")"
WEB=$(sed -n 's/^WebServiceBaseUrl=//p' "$APP/deployment.ini")
OSS=$(sed -n 's/^OssEndpoint=//p' "$APP/deployment.ini")
[[ $WEB =~ ^http://127\.0\.0\.1:[0-9]+$ && $WEB != *":$WEB_PORT" ]] || fail "Brasko was given the web service $WEB"
PIDS=""
for url in "$WEB" "$OSS"; do
  pid=$(server_pid "$url")
  if [ -z "$pid" ]; then
    fail "no service of ours answers on $url: $(cat "$T/login.out")"
    continue
  fi
  [ "$(stat -c %u "/proc/$pid")" = 0 ] || fail "the service on $url is not this user's"
  PIDS+=" $pid"
done
wait_for 60 bash -c "[ \"\$(curl -sf $WEB/__control/log | grep -c '\"path\"')\" -gt 0 ]" ||
  fail "Brasko asked nothing of its web service"
log=$(curl -s "http://127.0.0.1:$WEB_PORT/__control/log")
[ "$log" = "[]" ] || fail "the other account's web service was sent requests: $log"

# Brasko quits: its services end with it.
kill -TERM "$PID"
wait_for 30 bash -c "! kill -0 $PID 2>/dev/null" || fail "Brasko did not quit"
ended() {
  local pid
  for pid in $PIDS; do running "$pid" && return 1; done
  return 0
}
wait_for 30 ended || fail "the services outlived Brasko"

finish "the log-in started the proven services and Brasko on them; the other account's port was sent nothing"
