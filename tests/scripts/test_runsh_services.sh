#!/usr/bin/env bash
# The services of scripts/run.sh as another local account meets them. Brasko is played by a
# small program of the test that notes the deployment it was given and, told to quit by a
# signal, still asks every service during its quit sequence, as the program saves and uploads.
# - Another account (nobody) holds the web, storage and device ports and answers as our
#   servers do (its storage says 404, or 200, to any signed request); or a storage of this user
#   runs there with a key nobody knows, and a server of this user that is no device holds the
#   device's address: run.sh starts its own services on free ports and its device on a free
#   address, names only those in deployment.ini and in the device address of Brasko's settings
#   (which named the taken one), and sends the strangers nothing, the device's account
#   included. When its own device cannot start, Brasko is not started.
# - A second run.sh (another application folder) uses the first one's services, which prove
#   the key, in good time also when the machine has thousands of connections (the kernel's
#   table it reads for each service), and they run on for it after the first Brasko ended;
#   no command line started on the machine meanwhile holds the storage's secret, as another
#   account reads them in /proc; what the services keep is this user's alone.
# - A start with nothing new (no source or package changed, no service running) runs one look
#   for changed sources and the services before Brasko, and no other program. run.sh runs
#   from a source tree of the test's own (links to the scripts), so that only the test's
#   changes count as changes.
# - The services run as long as Brasko, also through its quit sequence, and end with it
#   however run.sh ends: its terminal closed (SIGHUP) or run.sh killed (SIGKILL).
# usage: test_runsh_services.sh SOURCE_DIR BUILD_DIR EXECWATCH HOLDCONNECTIONS
set -u
. "${BASH_SOURCE[0]%/*}/common.sh"
SOURCE_DIR=$(cd "$1" && pwd)
BUILD_DIR=$(cd "$2" && pwd)
EXECWATCH=$3
HOLDCONNECTIONS=$4
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: acting as another account needs root"
  exit 77
fi
T=$(mktemp -d "${TMPDIR:-/tmp}/brasko-runsh-services.XXXXXX")
chmod 755 "$T"
KILL=()
cleanup() {
  local pid
  for pid in "${KILL[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The source tree run.sh runs from: its scripts, and the services it finds built.
TREE=$T/tree
mkdir -p "$TREE/scripts"
for script in run.sh install-deps.sh brasko-start.sh; do
  ln -s "$SOURCE_DIR/scripts/$script" "$TREE/scripts/$script"
done
for tool in web-service object-storage device; do
  mkdir -p "$TREE/tools/$tool"
  : >"$TREE/tools/$tool/CMakeLists.txt"
done

# A build folder with nothing to build: run.sh's programs are this build's services and the
# stand-in Brasko.
U=$T/build
mkdir -p "$U/bin"
for program in Regmora Quenvaro.so web-service object-storage device-simulator; do
  ln -s "$BUILD_DIR/bin/$program" "$U/bin/$program"
done
cat >"$U/bin/Brasko" <<'EOF'
#!/bin/bash
app=$BRASKO_APP_DIR
exec >"$app/brasko.out" 2>&1
cp "$app/deployment.ini" "$app/given.ini"
# The device of its settings, asked for its files with the device's account as Brasko asks.
device=$(sed -n 's/^TrainingIP=//p' "$app/config.ini" 2>/dev/null)
if [ -n "$device" ]; then
  account=$(sed -n 's/^Training\(UserName\|Password\)=//p' "$app/config.ini" | tr '\n' ' ')
  read -r user password <<<"$account"
  curl -s --max-time 5 -X POST -H 'Content-Type: application/json' -d '{"PageIndex":"1","PageSize":"10"}' \
    "http://$device:80/action/SetFileListTopic?cmd=getFiles&userName=$user&password=$password&fingerId=123"
fi
: "${device:=$BRASKO_DEVICE_HOST}"
quit=""
trap 'quit=TERM' TERM
trap 'quit=HUP' HUP
trap 'quit=INT' INT
echo $$ >"$app/brasko.pid"
while [ -z "$quit" ]; do
  sleep 0.2 &
  wait $!
done
# The quit sequence: every service must still answer.
answers() {
  [[ $(curl -s --max-time 5 "$1/__control/info") == *"\"server\":\"$2\""* ]] && echo "$2 answered" || echo "$2 silent"
}
{
  echo "quit on $quit"
  answers "$(sed -n 's/^WebServiceBaseUrl=//p' "$app/given.ini")" web-service
  answers "$(sed -n 's/^OssEndpoint=//p' "$app/given.ini")" object-storage
  answers "http://$device:80" device-simulator
} >"$app/quit.tmp"
mv "$app/quit.tmp" "$app/quit.log"
EOF
chmod 755 "$U/bin/Brasko"
: >"$U/CMakeCache.txt"
for target in Brasko Regmora Quenvaro web-service object-storage device-simulator; do
  echo "build $target: phony"
done >"$U/build.ninja"

# run_env <app folder> <web port> <storage port> <device host>: run.sh's environment.
run_env() {
  echo "BRASKO_BUILD_DIR=$U" "BRASKO_APP_DIR=$1" "BRASKO_WEB_PORT=$2" "BRASKO_OSS_PORT=$3" "BRASKO_DEVICE_HOST=$4"
}

# run_sh <app folder> <web port> <storage port> <device host>: run.sh in a session of its own;
# RUN_PID.
run_sh() {
  mkdir -p "$1"
  # shellcheck disable=SC2046 # one word per variable
  (cd "$TREE" && exec env $(run_env "$@") setsid ./scripts/run.sh) >"$1/run.out" 2>&1 &
  RUN_PID=$!
  KILL+=("$RUN_PID")
}

# brasko_of <app folder>: the pid of the Brasko started there, once it runs.
brasko_of() {
  local pid
  [ -s "$1/brasko.pid" ] && read -r pid <"$1/brasko.pid" && running "$pid" && echo "$pid"
}

# given <app folder> <key>: a value of the deployment the Brasko there was given.
given() {
  sed -n "s/^$2=//p" "$1/given.ini"
}

# services_of <app folder>: the pids of the web service and the storage its Brasko was given.
services_of() {
  server_pid "$(given "$1" WebServiceBaseUrl)"
  server_pid "$(given "$1" OssEndpoint)"
}

# all_ended <pid>...: none of them runs any more.
all_ended() {
  local pid
  for pid; do running "$pid" && return 1; done
  return 0
}

# start_as_stranger <out file> <program> <arguments...>: a server of ours run by another
# account (nobody, with the right to bind low ports); waits for its port.
start_as_stranger() {
  local out=$1
  shift
  setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+net_bind_service \
    --ambient-caps=+net_bind_service -- "$@" >"$out" 2>&1 &
  KILL+=("$!")
  wait_for 30 grep -qs '^PORT ' "$out" || fail "the stranger's $2 did not start: $(cat "$out")"
}

# connected <port>...: each is the local end of an established connection on 127.0.0.1.
connected() {
  local port
  for port; do
    grep -qE "^ *[0-9]+: 0100007F:$(printf '%04X' "$port") [0-9A-F]{8}:[0-9A-F]{4} 01 " /proc/net/tcp || return 1
  done
}

# check_untouched: nothing reached what holds the taken ports and address (of the case being
# run) but the look at who they are.
check_untouched() {
  local url log urls=("http://$DEVICE_HOST:80")
  # (This user's storage is asked, with the key it does not know.)
  [ "$case" = "own servers that are not ours" ] || urls+=("http://127.0.0.1:$OSS_PORT" "http://127.0.0.1:$WEB_PORT")
  for url in "${urls[@]}"; do
    log=$(curl -s "$url/__control/log")
    [ "$log" = "[]" ] || fail "$case: $url was sent requests: $log"
  done
}

# 1. Ports and the device's address held by another account, or by servers of this user that
# do not prove themselves. Brasko's settings name the usual device address and an account.
for case in "stranger answering 404" "stranger answering 200" "own servers that are not ours" \
  "stranger, and no device of ours starts"; do
  APP=$T/taken-${case//[ ,]/-}
  S=$T/stranger-${case//[ ,]/-}
  mkdir -p "$APP" "$S/storage" "$S/web" "$S/device"
  WEB_PORT=$(brasko_free_port)
  OSS_PORT=$(brasko_free_port "$WEB_PORT")
  DEVICE_HOST=$(brasko_new_host)
  PASSWORD=teacher-$RANDOM$RANDOM
  printf '[Options]\nTrainingIP=%s\nTrainingUserName=teacher\nTrainingPassword=%s\n' "$DEVICE_HOST" "$PASSWORD" \
    >"$APP/config.ini"
  # What a stranger can say about himself: a storage folder whose key file he wrote.
  printf 'OssAccessKeyId=STRANGER\nOssAccessKeySecret=strangersecret\n' >"$S/storage.key"
  chown -R nobody: "$S"
  if [ "$case" = "own servers that are not ours" ]; then
    BRASKO_OSS_KEY_SECRET=lost-secret "$BUILD_DIR/bin/object-storage" --host 127.0.0.1 --port "$OSS_PORT" \
      --root "$S/storage" --key-id LOST --buckets brasko >"$S/storage.out" 2>&1 &
    KILL+=("$!")
    "$BUILD_DIR/bin/web-service" --host "$DEVICE_HOST" --port 80 --root "$S/device" >"$S/device.out" 2>&1 &
    KILL+=("$!")
    wait_for 30 grep -q '^PORT ' "$S/storage.out" || fail "$case: the storage did not start"
    wait_for 30 grep -q '^PORT ' "$S/device.out" || fail "$case: the web service on the device's address did not start"
  else
    BRASKO_OSS_KEY_SECRET=strangersecret start_as_stranger "$S/storage.out" "$BUILD_DIR/bin/object-storage" \
      --host 127.0.0.1 --port "$OSS_PORT" --root "$S/storage" --key-id STRANGER --buckets brasko,braskosave
    status=404
    [ "$case" = "stranger answering 200" ] && status=200
    curl -sf -X POST -d "{\"mode\":\"status\",\"path\":\"/\",\"status\":$status}" \
      "http://127.0.0.1:$OSS_PORT/__control/fault" >/dev/null || fail "$case: no fault rule"
    start_as_stranger "$S/web.out" "$BUILD_DIR/bin/web-service" --host 127.0.0.1 --port "$WEB_PORT" --root "$S/web"
    start_as_stranger "$S/device.out" "$BUILD_DIR/bin/device-simulator" --host "$DEVICE_HOST" --port 80 \
      --file-port 9090 --rtsp-port 0 --root "$S/device"
    STRANGER_DEVICE=${KILL[-1]}
  fi
  no_device=false
  if [ "$case" = "stranger, and no device of ours starts" ]; then
    no_device=true
    rm "$U/bin/device-simulator"
    printf '#!/bin/sh\necho "device-simulator: cannot listen" >&2\nexit 1\n' >"$U/bin/device-simulator"
    chmod 755 "$U/bin/device-simulator"
  fi
  run_sh "$APP" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
  if $no_device; then
    wait_for 90 all_ended "$RUN_PID" || fail "$case: run.sh did not end"
    wait "$RUN_PID" && fail "$case: run.sh ended well"
    [ -e "$APP/brasko.pid" ] && fail "$case: run.sh started Brasko without a device of its own: $(cat "$APP/run.out")"
    grep -q "so Brasko is not started" "$APP/run.out" || fail "$case: run.sh did not say why: $(cat "$APP/run.out")"
    [ "$(sed -n 's/^TrainingIP=//p' "$APP/config.ini")" = "$DEVICE_HOST" ] ||
      fail "$case: Brasko's settings name an address where no device of ours runs"
    check_untouched
    rm "$U/bin/device-simulator"
    ln -s "$BUILD_DIR/bin/device-simulator" "$U/bin/device-simulator"
    continue
  fi
  if ! wait_for 90 brasko_of "$APP" >/dev/null; then
    fail "$case: run.sh did not start Brasko: $(cat "$APP/run.out")"
    continue
  fi
  taken=("$OSS_PORT")
  [ "$case" = "own servers that are not ours" ] || taken+=("$WEB_PORT")
  for key in WebServiceBaseUrl CloudDiskBaseUrl OssEndpoint UploadBucketPublicUrl; do
    url=$(given "$APP" "$key")
    for port in "${taken[@]}"; do
      [[ $url == "http://127.0.0.1:$port/"* || $url == "http://127.0.0.1:$port" ]] &&
        fail "$case: deployment.ini points $key at the taken port: $url"
    done
  done
  for pid in $(services_of "$APP"); do
    [ "$(stat -c %u "/proc/$pid")" = 0 ] || fail "$case: a service Brasko was given is not this user's"
  done
  [ "$(services_of "$APP" | wc -l)" = 2 ] || fail "$case: Brasko was not given two running services: $(cat "$APP/run.out")"
  # Brasko's device: this user's, elsewhere, and the one the account went to.
  DEVICE=$(sed -n 's/^TrainingIP=//p' "$APP/config.ini")
  DEVICE_PID=$(server_pid "http://$DEVICE:80")
  [ "$DEVICE" != "$DEVICE_HOST" ] || fail "$case: Brasko is given the taken device address"
  [ -n "$DEVICE_PID" ] && [ "$(stat -c %u "/proc/$DEVICE_PID")" = 0 ] || {
    fail "$case: no device of this user on $DEVICE, the address Brasko is given: $(cat "$APP/run.out")"
    DEVICE_PID=""
  }
  curl -s "http://$DEVICE:80/__control/log" | grep -q "password=$PASSWORD" ||
    fail "$case: Brasko's request did not reach the device of this run"
  if [ "$case" = "own servers that are not ours" ]; then
    for what in "object-storage: 127.0.0.1:$OSS_PORT" "device: $DEVICE_HOST:80"; do
      grep -q "$what is held by a program of this user that is not one of our services or whose key" \
        "$APP/run.out" || fail "$case: run.sh did not say why it left $what: $(cat "$APP/run.out")"
    done
  else
    for what in "web-service: 127.0.0.1:$WEB_PORT" "object-storage: 127.0.0.1:$OSS_PORT" "device: $DEVICE_HOST:80"; do
      grep -q "$what is held by a program of another user (uid $(id -u nobody))" "$APP/run.out" ||
        fail "$case: run.sh did not tell that $what is another user's: $(cat "$APP/run.out")"
    done
  fi
  check_untouched
  PIDS="$(services_of "$APP") $DEVICE_PID"
  kill -TERM "$(brasko_of "$APP")"
  # shellcheck disable=SC2086 # one pid a word
  wait_for 20 all_ended $PIDS || fail "$case: the services outlived Brasko"
  [ "$case" = "stranger answering 404" ] || continue
  # The stranger follows the device to its new address and leaves the usual one: the next
  # start gives Brasko its device back on the usual address, and the stranger nothing.
  kill -TERM "$STRANGER_DEVICE"
  wait_for 20 all_ended "$STRANGER_DEVICE" || fail "$case: the stranger's device did not end"
  start_as_stranger "$S/moved.out" "$BUILD_DIR/bin/device-simulator" --host "$DEVICE" --port 80 \
    --file-port 9090 --rtsp-port 0 --root "$S/device"
  rm -f "$APP/brasko.pid"
  run_sh "$APP" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
  wait_for 90 brasko_of "$APP" >/dev/null || { fail "$case: run.sh did not start Brasko again: $(cat "$APP/run.out")"; continue; }
  [ "$(sed -n 's/^TrainingIP=//p' "$APP/config.ini")" = "$DEVICE_HOST" ] ||
    fail "$case: Brasko's device address did not come back to $DEVICE_HOST: $(cat "$APP/run.out")"
  log=$(curl -s "http://$DEVICE:80/__control/log")
  [ "$log" = "[]" ] || fail "$case: the stranger on Brasko's former device address was sent requests: $log"
  PIDS="$(services_of "$APP") $(server_pid "http://$DEVICE_HOST:80")"
  kill -TERM "$(brasko_of "$APP")"
  # shellcheck disable=SC2086 # one pid a word
  wait_for 20 all_ended $PIDS || fail "$case: the services outlived Brasko"
done

# 1b. The usual ports held by no listener but by the ends of another account's connections
# (to a server that never answers): the bind fails, and run.sh starts its services on free
# ports, says why, and starts Brasko.
case="ports held by connections"
APP=$T/held-by-connections
S=$T/stranger-connections
mkdir -p "$APP" "$S"
chown nobody: "$S"
WEB_PORT=$(brasko_free_port)
OSS_PORT=$(brasko_free_port "$WEB_PORT")
DEVICE_HOST=$(brasko_new_host)
start_as_stranger "$S/silent.out" "$BUILD_DIR/bin/web-service" --host 127.0.0.1 --port 0 --root "$S/silent"
SILENT=${KILL[-1]}
read -r _ SILENT_PORT <"$S/silent.out"
kill -STOP "$SILENT"
for port in "$WEB_PORT" "$OSS_PORT"; do
  setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    curl -s --local-port "$port" --max-time 300 "http://127.0.0.1:$SILENT_PORT/" >/dev/null 2>&1 &
  KILL+=("$!")
done
wait_for 10 connected "$WEB_PORT" "$OSS_PORT" || fail "$case: the connections on $WEB_PORT and $OSS_PORT were not made"
run_sh "$APP" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
if wait_for 90 brasko_of "$APP" >/dev/null; then
  for what in "web-service: 127.0.0.1:$WEB_PORT" "object-storage: 127.0.0.1:$OSS_PORT"; do
    grep -q "$what is held by a connection of another program; not used" "$APP/run.out" ||
      fail "$case: run.sh did not say why it left $what: $(cat "$APP/run.out")"
  done
  for key in WebServiceBaseUrl OssEndpoint; do
    url=$(given "$APP" "$key")
    [[ $url =~ ^http://127\.0\.0\.1:[0-9]+$ && $url != *":$WEB_PORT" && $url != *":$OSS_PORT" ]] ||
      fail "$case: deployment.ini gives $key as $url"
  done
  [ "$(services_of "$APP" | wc -l)" = 2 ] || fail "$case: Brasko was not given two running services: $(cat "$APP/run.out")"
  PIDS=$(services_of "$APP")
  kill -TERM "$(brasko_of "$APP")"
  # shellcheck disable=SC2086 # one pid a word
  wait_for 20 all_ended $PIDS || fail "$case: the services outlived Brasko"
else
  fail "$case: run.sh did not start Brasko: $(cat "$APP/run.out")"
fi
kill -KILL "$SILENT" 2>/dev/null

# 2. A second run.sh uses the first one's services; no command line holds the secret.
"$EXECWATCH" "$T/execs" >"$T/execwatch.out" 2>&1 &
WATCH_PID=$!
KILL+=("$WATCH_PID")
wait_for 10 grep -q READY "$T/execwatch.out" || fail "the program watch did not start: $(cat "$T/execwatch.out")"
WEB_PORT=$(brasko_free_port)
OSS_PORT=$(brasko_free_port "$WEB_PORT")
DEVICE_HOST=$(brasko_new_host)
run_sh "$T/first" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
wait_for 90 brasko_of "$T/first" >/dev/null || fail "the first run.sh did not start Brasko: $(cat "$T/first/run.out")"
FIRST=$(brasko_of "$T/first")
SECRET=$(given "$T/first" OssAccessKeySecret)
# What the services keep (the storage's objects among it) and the deployment are this user's alone.
for path in local-services local-services/object-storage local-services/object-storage/brasko deployment.ini; do
  case $(stat -c %a "$T/first/$path") in
  700 | 600) ;;
  *) fail "$path is open to other accounts: $(stat -c %A "$T/first/$path")" ;;
  esac
done
# 6000 connections of the test's own: 12000 rows more in the kernel's socket table.
"$HOLDCONNECTIONS" 6000 >"$T/connections.out" 2>&1 &
CONNECTIONS=$!
KILL+=("$CONNECTIONS")
wait_for 60 grep -q READY "$T/connections.out" || fail "the connections were not made: $(cat "$T/connections.out")"
run_sh "$T/second" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
wait_for 90 brasko_of "$T/second" >/dev/null || fail "the second run.sh did not start Brasko: $(cat "$T/second/run.out")"
kill -TERM "$CONNECTIONS"
SECOND=$(brasko_of "$T/second")
for service in web-service object-storage; do
  grep -q "$service: already running on 127.0.0.1:" "$T/second/run.out" ||
    fail "the second run.sh did not use the first one's $service: $(cat "$T/second/run.out")"
done
for key in WebServiceBaseUrl OssEndpoint OssAccessKeyId OssAccessKeySecret; do
  [ "$(given "$T/first" "$key")" = "$(given "$T/second" "$key")" ] || fail "the second Brasko was given another $key"
done
PIDS=$(services_of "$T/second")
kill -TERM "$FIRST"
wait_for 20 all_ended "$FIRST" || fail "the first Brasko did not end"
sleep 1
[ "$(services_of "$T/second")" = "$PIDS" ] || fail "the services ended with the first Brasko while the second runs"
kill -TERM "$SECOND"
# shellcheck disable=SC2086 # one pid a word
wait_for 20 all_ended $PIDS || fail "the services outlived the second Brasko"
# The first folder started again, its services ended: the road to Brasko is one look for
# changed sources and the three services, nothing else.
rm -f "$T/first/brasko.pid"
run_sh "$T/first" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
AGAIN_RUN=$RUN_PID
wait_for 90 brasko_of "$T/first" >/dev/null || fail "run.sh did not start Brasko again: $(cat "$T/first/run.out")"
kill -TERM "$WATCH_PID"
awk -v sid="$AGAIN_RUN" '$2 == sid && $3 != "env" && $3 != "setsid" && !/scripts\/(run|brasko-start)\.sh/' "$T/execs" |
  sed '/\/bin\/Brasko/,$d' >"$T/again.execs"
# A look that ended before the watch read it is named alone ("[find]").
grep -vE "^[0-9]+ [0-9]+ (find \. |\[find\]$|$U/bin/(web-service|object-storage|device-simulator) )" "$T/again.execs" &&
  fail "a start with nothing new ran more than a look for changes and the services (above)"
printf '%s\n' "$SECRET" >"$T/secret"
[ -n "$SECRET" ] && grep -F -f "$T/secret" "$T/execs" && fail "a command line held the storage's secret (above)"
grep -q "LOST" "$T/execs" && fail "the program watch lost events: its silence proves nothing"
grep -q "object-storage --host 127.0.0.1 --port $OSS_PORT" "$T/execs" || fail "the program watch saw no storage start"
[ "$(given "$T/first" OssAccessKeySecret)" = "$SECRET" ] || fail "the storage's key changed from one start to the next"
kill -TERM "$(brasko_of "$T/first")"

# A source older than the last check (here: a check as old as the sources can be) is looked at
# again: the next start checks the packages and the build and says so in a new stamp.
touch -d @1 "$U/.run-checked"
: >"$T/before-check"

# 3. run.sh ends another way than by Brasko's end: its terminal closes, or it is killed.
for how in "terminal closed" "run.sh killed"; do
  APP=$T/end-${how// /-}
  mkdir -p "$APP"
  WEB_PORT=$(brasko_free_port)
  OSS_PORT=$(brasko_free_port "$WEB_PORT")
  DEVICE_HOST=$(brasko_new_host)
  if [ "$how" = "terminal closed" ]; then
    # A terminal of its own, whose shell runs run.sh; the terminal's end is a hang-up.
    # shellcheck disable=SC2046 # one word per variable
    (cd "$TREE" && exec env $(run_env "$APP" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST") \
      script -qfec 'bash -c "./scripts/run.sh; :"' /dev/null) </dev/null >"$APP/run.out" 2>&1 &
  else
    run_sh "$APP" "$WEB_PORT" "$OSS_PORT" "$DEVICE_HOST"
  fi
  TERMINAL=$!
  KILL+=("$TERMINAL")
  wait_for 90 brasko_of "$APP" >/dev/null || { fail "$how: run.sh did not start Brasko: $(cat "$APP/run.out")"; continue; }
  BRASKO=$(brasko_of "$APP")
  [ "$how" = "terminal closed" ] && ! [ "$U/.run-checked" -nt "$T/before-check" ] &&
    fail "a start after a change did not check the packages and the build again"
  wait_for 60 grep -q "device: listening on $DEVICE_HOST:80" "$APP/run.out" || fail "$how: no device: $(cat "$APP/run.out")"
  PIDS="$(services_of "$APP") $(server_pid "http://$DEVICE_HOST:80")"
  [ "$(echo $PIDS | wc -w)" = 3 ] || fail "$how: not every service runs: $(cat "$APP/run.out")"
  kill -KILL "$TERMINAL"
  if [ "$how" = "terminal closed" ]; then
    wait_for 30 test -s "$APP/quit.log" || fail "$how: Brasko did not quit on the hang-up"
    for service in web-service object-storage device-simulator; do
      grep -qx "$service answered" "$APP/quit.log" ||
        fail "$how: the $service did not answer during Brasko's quit: $(cat "$APP/quit.log")"
    done
  else
    # Brasko may run on without run.sh: then all its services stay, and end only with it.
    sleep 1
    if running "$BRASKO"; then
      for pid in $PIDS; do running "$pid" || fail "$how: a service ended while Brasko runs"; done
      kill -TERM "$BRASKO"
    fi
  fi
  wait_for 30 all_ended "$BRASKO" || fail "$how: Brasko did not end"
  # shellcheck disable=SC2086 # one pid a word
  wait_for 20 all_ended $PIDS || fail "$how: the services outlived Brasko"
done

finish "run.sh used only this user's proven services, showed no secret, and its services ended with Brasko"
