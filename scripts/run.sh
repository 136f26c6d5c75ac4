#!/usr/bin/env bash
# Installs what is missing, builds Brasko (Release) into build/release, starts the local
# stand-in services that have been built (web service, object storage, classroom device),
# points Brasko at them through deployment.ini and runs it. A service of ours that already
# answers on its port (another run.sh) is used as it is, with the storage key it runs
# with; only the services this run started stop when Brasko exits.
#   BRASKO_APP_DIR      application folder (default: the program's folder, build/release/bin)
#   BRASKO_BUILD_DIR    build folder (default build/release; configured as Release when new)
#   BRASKO_WEB_PORT, BRASKO_OSS_PORT, BRASKO_DEVICE_HOST
#                       where the services listen (18080, 18090, 127.0.0.42)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=${BRASKO_BUILD_DIR:-build/release}
# An existing tree keeps its settings and re-configures itself when a build file changed, so
# it is configured only when new.
if [ ! -f "$BUILD/CMakeCache.txt" ] || [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# Every program of the system: Brasko, the registrar that makes screen recording possible,
# the browser plug-in, and the local services.
targets=(Brasko Regmora Quenvaro)
[ -f tools/web-service/CMakeLists.txt ] && targets+=(web-service)
[ -f tools/object-storage/CMakeLists.txt ] && targets+=(object-storage)
[ -f tools/device/CMakeLists.txt ] && targets+=(device-simulator)
if [ -f "$BUILD/build.ninja" ]; then
  # (pipefail: a failed build ends the script)
  ninja -C "$BUILD" -j "$(nproc)" "${targets[@]}" | { grep -v '^ninja: \(Entering directory\|no work to do\)' || true; }
else
  cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}"
fi

WEB_PORT=${BRASKO_WEB_PORT:-18080}
OSS_PORT=${BRASKO_OSS_PORT:-18090}
DEVICE_HOST=${BRASKO_DEVICE_HOST:-127.0.0.42}
BIN=$(cd "$BUILD/bin" && pwd)
APP_DIR=${BRASKO_APP_DIR:-$BIN}
SERVICES=$APP_DIR/local-services
mkdir -p "$SERVICES"

pids=()
device_start=""
stop_services() {
  local p i
  # The device may still be starting: its starter ends within its own time limit.
  if [ -n "$device_start" ]; then
    wait "$device_start" 2>/dev/null || true
    [ -f "$SERVICES/device.started" ] && pids+=("$(cat "$SERVICES/device.started")")
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do
    for i in $(seq 1 60); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
  done
}
trap stop_services EXIT
trap 'exit 130' INT TERM

# server_info <host> <port>: what our server there says about itself ({server, root, pid}),
# empty when nothing of ours answers.
server_info() {
  # A closed port is told at once by bash itself; curl asks only when something listens.
  (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null || return 0
  curl -sf --max-time 2 "http://$1:$2/__control/info" 2>/dev/null || true
}

# is_ours <server name> <host> <port>: one of our servers of that kind answers there.
is_ours() {
  [[ $(server_info "$2" "$3") == *"\"server\":\"$1\""* ]]
}

# launch_service <name> <binary> <host> <port> [extra arguments...]: starts it, when it was
# built, as a child of the calling shell (LAUNCHED holds its pid); returns 1 when it is missing.
launch_service() {
  local name=$1 program=$BIN/$2 host=$3 port=$4
  shift 4
  if [ ! -x "$program" ]; then
    echo "$name: not built yet, not started"
    return 1
  fi
  mkdir -p "$SERVICES/$name"
  rm -f "$SERVICES/$name.started"
  "$program" --host "$host" --port "$port" --root "$SERVICES/$name" "$@" >"$SERVICES/$name.out" 2>&1 &
  LAUNCHED=$!
}

# await_service <name> <pid> <host> <port>: waits until the launched service prints its port;
# returns 1 when it did not start (a taken port among the reasons: the servers never share one).
await_service() {
  local name=$1 pid=$2 host=$3 port=$4
  for _ in $(seq 1 500); do
    if grep -q '^PORT ' "$SERVICES/$name.out" 2>/dev/null; then
      pids+=("$pid")
      echo "$pid" >"$SERVICES/$name.started"
      echo "$name: listening on $host:$port"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.01
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name: did not start: $(tail -n 1 "$SERVICES/$name.out" 2>/dev/null)"
  return 1
}

# start_service <name> <binary> <host> <port> [extra arguments...]: launches it and waits.
start_service() {
  launch_service "$@" || return 1
  await_service "$1" "$LAUNCHED" "$3" "$4"
}

# use_service <name> <binary> <host> <port> [extra arguments...]: uses our server already on
# that port, or starts one. Returns 0 when one of ours answers there afterwards.
use_service() {
  local name=$1 server=$2 host=$3 port=$4
  if is_ours "$server" "$host" "$port"; then
    echo "$name: already running on $host:$port, used as it is"
    return 0
  fi
  start_service "$@" && return 0
  # Another run may have started it meanwhile.
  if is_ours "$server" "$host" "$port"; then
    echo "$name: started meanwhile by another run on $host:$port, used as it is"
    return 0
  fi
  return 1
}

# oss_key_works <id> <secret>: the storage accepts a request signed with this key (a missing
# object is 404 to the right key, 403 to any other).
oss_key_works() {
  local date sig resource=/brasko/.run-key-check
  [ -n "$1" ] && [ -n "$2" ] || return 1
  date=$(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S GMT')
  sig=$(printf 'GET\n\n\n%s\n%s' "$date" "$resource" | openssl dgst -sha1 -hmac "$2" -binary | openssl base64 -A)
  [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 3 -H "Date: $date" -H "Authorization: OSS $1:$sig" \
       "http://127.0.0.1:$OSS_PORT$resource" 2>/dev/null)" = 404 ]
}

# ini_value <file> <key>
ini_value() {
  sed -n "s/^$2=//p" "$1" 2>/dev/null | head -n 1
}

# adopt_storage_key: takes the key of the storage running on the port: the key file the run
# that started it wrote beside its folder, else this application folder's deployment.ini.
adopt_storage_key() {
  local root file id secret files=()
  root=$(server_info 127.0.0.1 "$OSS_PORT" | sed -n 's/.*"root":"\([^"]*\)".*/\1/p')
  [ -n "$root" ] && files+=("$root.key")
  files+=("$APP_DIR/deployment.ini")
  # The run that started it writes its key file right after the start.
  for _ in $(seq 1 40); do
    for file in "${files[@]}"; do
      id=$(ini_value "$file" OssAccessKeyId)
      secret=$(ini_value "$file" OssAccessKeySecret)
      if oss_key_works "$id" "$secret"; then
        KEY_ID=$id
        KEY_SECRET=$secret
        return 0
      fi
    done
    sleep 0.05
  done
  return 1
}

start_service_or_reuse_storage() {
  if ! is_ours object-storage 127.0.0.1 "$OSS_PORT"; then
    # A fresh storage key for a storage of this run; deployment.ini holds it, and a key file
    # beside the storage's folder (both readable by this user only) tells later runs.
    KEY_ID=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n' | tr 'a-f' 'A-F')
    KEY_SECRET=$(od -An -N15 -tx1 /dev/urandom | tr -d ' \n')
    # The secret goes through the environment: a command line is visible to every account.
    if BRASKO_OSS_KEY_SECRET=$KEY_SECRET start_service object-storage object-storage 127.0.0.1 "$OSS_PORT" \
        --key-id "$KEY_ID" --buckets brasko,braskosave --public-buckets braskosave; then
      (umask 077 && printf 'OssAccessKeyId=%s\nOssAccessKeySecret=%s\n' "$KEY_ID" "$KEY_SECRET" \
        >"$SERVICES/object-storage.key.tmp" && mv "$SERVICES/object-storage.key.tmp" "$SERVICES/object-storage.key")
      return 0
    fi
    is_ours object-storage 127.0.0.1 "$OSS_PORT" || return 1
  fi
  if ! adopt_storage_key; then
    echo "object-storage: the one running on 127.0.0.1:$OSS_PORT uses a key this run does not know;" \
      "stop it (or set BRASKO_OSS_PORT) and start again" >&2
    exit 1
  fi
  echo "object-storage: already running on 127.0.0.1:$OSS_PORT, used as it is with its key"
}

# has_bind_right <program>: the program may listen on ports below 1024. getcap lies in
# /usr/sbin, outside an ordinary user's PATH.
has_bind_right() {
  local getcap
  getcap=$(PATH="$PATH:/usr/sbin:/sbin" command -v getcap) || return 1
  "$getcap" "$1" 2>/dev/null | grep -q cap_net_bind_service
}

# The classroom device listens on ports 80 and 554 like the real one; an ordinary user needs
# the right to bind them, given to the program once (with sudo, as the packages are installed;
# a rebuilt program needs it again).
device_can_bind() {
  [ "$(id -u)" -eq 0 ] && return 0
  [ -x "$BIN/device-simulator" ] || return 0
  has_bind_right "$BIN/device-simulator" && return 0
  if command -v sudo >/dev/null 2>&1; then
    echo "device: granting the stand-in the right to listen on ports 80 and 554 (sudo setcap)"
    sudo setcap cap_net_bind_service=+ep "$BIN/device-simulator" && return 0
  else
    echo "device: sudo is not installed, so the stand-in cannot be given the right to listen on" \
      "ports 80 and 554" >&2
  fi
  echo "device: not started: it cannot listen on ports 80 and 554 without that right, so the" \
    "training pages cannot be tried (run ./scripts/run.sh once with sudo rights, or as root)" >&2
  return 1
}

# The three services start side by side. Brasko waits for the web service and the storage,
# which it asks at once; the device is only needed once a training page opens.
rm -f "$SERVICES"/*.started
use_service web-service web-service 127.0.0.1 "$WEB_PORT" >"$SERVICES/web-service.run" 2>&1 &
web_start=$!
device_wanted=false
device_can_bind && device_wanted=true
# The storage's key reaches this shell through a file readable by this user only.
(
  umask 077
  start_service_or_reuse_storage || true
  printf 'KEY_ID=%s\nKEY_SECRET=%s\n' "${KEY_ID:-}" "${KEY_SECRET:-}" >"$SERVICES/storage.run.keys"
) >"$SERVICES/object-storage.run" 2>&1 &
storage_start=$!
# The device ends when the process that started it ends (it asks the kernel for that): this
# shell, which waits for Brasko, starts it, so it runs as long as Brasko and ends with this
# script even when the script is killed. Only the wait for it runs beside the other starts.
device_start=""
if $device_wanted; then
  if is_ours device-simulator "$DEVICE_HOST" 80; then
    echo "device: already running on $DEVICE_HOST:80, used as it is"
  elif launch_service device device-simulator "$DEVICE_HOST" 80; then
    (
      await_service device "$LAUNCHED" "$DEVICE_HOST" 80 && exit 0
      # Another run may have started it meanwhile.
      is_ours device-simulator "$DEVICE_HOST" 80 &&
        echo "device: started meanwhile by another run on $DEVICE_HOST:80, used as it is"
      exit 0
    ) &
    device_start=$!
  fi
fi
# started_by_this_run <name>: a service started in the background is stopped at the end too.
started_by_this_run() {
  [ -f "$SERVICES/$1.started" ] && pids+=("$(cat "$SERVICES/$1.started")")
  return 0
}
storage_status=0
wait "$storage_start" || storage_status=$?
cat "$SERVICES/object-storage.run"
started_by_this_run object-storage
[ "$storage_status" -eq 0 ] || exit "$storage_status"
KEY_ID=$(sed -n 's/^KEY_ID=//p' "$SERVICES/storage.run.keys")
KEY_SECRET=$(sed -n 's/^KEY_SECRET=//p' "$SERVICES/storage.run.keys")
rm -f "$SERVICES/storage.run.keys"
wait "$web_start" || true
cat "$SERVICES/web-service.run"
started_by_this_run web-service

umask 077
cat >"$APP_DIR/deployment.ini.tmp" <<INI
[Deployment]
WebServiceBaseUrl=http://127.0.0.1:$WEB_PORT
CloudDiskBaseUrl=http://127.0.0.1:$WEB_PORT/disk
OssEndpoint=http://127.0.0.1:$OSS_PORT
OssAccessKeyId=$KEY_ID
OssAccessKeySecret=$KEY_SECRET
UploadBucketPublicUrl=http://127.0.0.1:$OSS_PORT/braskosave/
UpdaterPublicKey=updater_public.pem
INI
mv "$APP_DIR/deployment.ini.tmp" "$APP_DIR/deployment.ini"
umask 022

echo "Brasko: application folder $APP_DIR"
BRASKO_APP_DIR=$APP_DIR "$BIN/Brasko" "$@"
