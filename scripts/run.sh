#!/usr/bin/env bash
# Installs what is missing, builds Brasko (Release) into build/release, starts the local
# stand-in services that have been built (web service, object storage, classroom device),
# points Brasko at them through deployment.ini and runs it. The services stop when
# Brasko exits.
#   BRASKO_APP_DIR   application folder (default: the program's folder, build/release/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(Brasko)
[ -f tools/web-service/CMakeLists.txt ] && targets+=(web-service)
[ -f tools/object-storage/CMakeLists.txt ] && targets+=(object-storage)
[ -f tools/device/CMakeLists.txt ] && targets+=(device-simulator)
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}"

BIN=$(cd "$BUILD/bin" && pwd)
APP_DIR=${BRASKO_APP_DIR:-$BIN}
SERVICES=$APP_DIR/local-services
mkdir -p "$SERVICES"

pids=()
stop_services() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap stop_services EXIT
trap 'exit 130' INT TERM

# start_service <name> <binary> <host> <port> [extra arguments...]: starts it when it was
# built and waits until it prints its port; returns 1 when it is missing or did not start.
start_service() {
  local name=$1 program=$BIN/$2 host=$3 port=$4
  shift 4
  if [ ! -x "$program" ]; then
    echo "$name: not built yet, not started"
    return 1
  fi
  mkdir -p "$SERVICES/$name"
  "$program" --host "$host" --port "$port" --root "$SERVICES/$name" "$@" >"$SERVICES/$name.out" 2>&1 &
  local pid=$! i
  for i in $(seq 1 100); do
    if grep -q '^PORT ' "$SERVICES/$name.out" 2>/dev/null; then
      pids+=("$pid")
      echo "$name: listening on $host:$port"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  echo "$name: did not start (see $SERVICES/$name.out)"
  return 1
}

# A fresh storage key for this run; deployment.ini holds it, readable by this user only.
KEY_ID=$(openssl rand -hex 8 | tr 'a-f' 'A-F')
KEY_SECRET=$(openssl rand -base64 48 | tr -dc 'A-Za-z0-9' | cut -c1-30)

start_service web-service web-service 127.0.0.1 18080 || true
start_service object-storage object-storage 127.0.0.1 18090 \
  --key-id "$KEY_ID" --key-secret "$KEY_SECRET" --buckets brasko,braskosave --public-buckets braskosave || true
start_service device device-simulator 127.0.0.42 80 || true

umask 077
cat >"$APP_DIR/deployment.ini.tmp" <<INI
[Deployment]
WebServiceBaseUrl=http://127.0.0.1:18080
CloudDiskBaseUrl=http://127.0.0.1:18080/disk
OssEndpoint=http://127.0.0.1:18090
OssAccessKeyId=$KEY_ID
OssAccessKeySecret=$KEY_SECRET
UploadBucketPublicUrl=http://127.0.0.1:18090/braskosave/
UpdaterPublicKey=updater_public.pem
INI
mv "$APP_DIR/deployment.ini.tmp" "$APP_DIR/deployment.ini"
umask 022

# The floating start bar is not built yet: with start-with-log-in on, the first start
# would hide the main window on the desk with nothing left on screen. A fresh folder
# starts with it off (the settings can turn it on).
if [ ! -e "$APP_DIR/config.ini" ]; then
  printf '[Options]\nIsAppSelfStarting=false\n' >"$APP_DIR/config.ini"
fi

echo "Brasko: application folder $APP_DIR"
BRASKO_APP_DIR=$APP_DIR "$BIN/Brasko" "$@"
