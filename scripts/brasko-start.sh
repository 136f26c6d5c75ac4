#!/usr/bin/env bash
# Starts the local stand-in services that have been built (web service, object storage,
# classroom device), points Brasko at them through deployment.ini (the device through Brasko's
# settings, when they name its address) and then becomes Brasko (the same process). run.sh runs
# it once everything is installed and built; the start with the user's log-in runs the copy the
# build puts beside the program. It installs, builds and asks nothing: no terminal is needed.
# A service already running is used only when it is this user's own (the kernel's socket
# table names the owner of the listening socket) and proves to be ours (the storage accepts
# a request signed with the key it was started with and refuses one signed with any other);
# otherwise this start starts its own, on a free port (the device: a free address) when another
# program holds the usual one, or stops when it cannot: Brasko is never given a service this
# start could not verify. Every service runs for Brasko: it ends when Brasko ends, however that
# happens (a quit, a signal, a closed terminal), and not before.
#   brasko-start.sh [--bin DIR] [--app-dir DIR] [Brasko's arguments...]
#   --bin               the programs' folder (default: this script's own folder)
#   --app-dir           application folder (default: BRASKO_APP_DIR, else the programs' folder)
#   BRASKO_WEB_PORT, BRASKO_OSS_PORT, BRASKO_DEVICE_HOST
#                       where the services listen (18080, 18090, 127.0.0.42)
# Waits and checks run inside bash rather than as programs: the road to Brasko is short.
set -euo pipefail

BIN=""
APP_DIR=${BRASKO_APP_DIR:-}
while [ $# -gt 0 ]; do
  case $1 in
  --bin) BIN=$2 && shift 2 ;;
  --app-dir) APP_DIR=$2 && shift 2 ;;
  *) break ;;
  esac
done
if [ -z "$BIN" ]; then
  case ${BASH_SOURCE[0]} in
  */*) BIN=${BASH_SOURCE[0]%/*} ;;
  *) BIN=. ;;
  esac
fi
case $BIN in /*) ;; *) BIN=$PWD/$BIN ;; esac
: "${APP_DIR:=$BIN}"
case $APP_DIR in /*) ;; *) APP_DIR=$PWD/$APP_DIR ;; esac
WEB_PORT=${BRASKO_WEB_PORT:-18080}
OSS_PORT=${BRASKO_OSS_PORT:-18090}
DEVICE_HOST=${BRASKO_DEVICE_HOST:-127.0.0.42}
for port in "$WEB_PORT" "$OSS_PORT"; do
  [[ $port =~ ^[0-9]+$ ]] && [ "$port" -gt 0 ] && [ "$port" -lt 65536 ] ||
    { echo "brasko-start.sh: $port is not a port" >&2; exit 2; }
done
[[ $DEVICE_HOST =~ ^127\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "brasko-start.sh: BRASKO_DEVICE_HOST must be a loopback address (127.x.y.z), not $DEVICE_HOST" >&2; exit 2; }
[ -x "$BIN/Brasko" ] || { echo "brasko-start.sh: no program $BIN/Brasko" >&2; exit 1; }

# What this start and its services make from here on (their folders and logs, the key, the
# storage's objects, deployment.ini) is this user's alone; Brasko gets the user's umask back.
USER_UMASK=$(umask)
umask 077
SERVICES=$APP_DIR/local-services
[ -d "$SERVICES" ] || mkdir -p "$SERVICES"
# (A folder an earlier run.sh made readable by all is closed once.)
[ -f "$SERVICES/.private" ] || { chmod -R go-rwx "$SERVICES" && : >"$SERVICES/.private"; }
# Waits without starting a program: a read that nothing ever answers.
exec {PAUSE_FD}<> <(:)
pause() { read -rt "$1" -u "$PAUSE_FD" || true; }

# listener_state <host> <port>...: sets LISTENER to "free" when nothing listens on any of the
# ports where a connection to host arrives (that address or every address, IPv4 or IPv6), to
# "mine" when something does and every such socket belongs to this user, else to
# "other <uid>". The owner comes from the kernel's socket tables, which no program can answer
# in its place. Addresses are matched in both byte orders: a stray match only makes the
# answer stricter.
listener_state() {
  local host=$1 a b c d le be port ports=" " table rows row local_address state owner mine=false
  shift
  IFS=. read -r a b c d <<<"$host"
  printf -v le '%02X%02X%02X%02X' "$d" "$c" "$b" "$a"
  printf -v be '%02X%02X%02X%02X' "$a" "$b" "$c" "$d"
  for port; do printf -v ports '%s%04X ' "$ports" "$port"; done
  local any4=00000000 any6=00000000000000000000000000000000
  local mapped_le=0000000000000000FFFF0000$le mapped_be=00000000000000000000FFFF$be
  for table in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$table" ] || continue
    # Read in one go: read a line at a time, the table is listed again by the kernel up to
    # each line, which takes minutes once the machine has some thousands of connections.
    mapfile -t rows <"$table" || continue
    for row in "${rows[@]:1}"; do
      # 0A: listening (the few such rows are picked out before they are split)
      [[ $row == *" 0A "* ]] || continue
      read -r _ local_address _ state _ _ _ owner _ <<<"$row"
      [ "$state" = 0A ] || continue
      [[ $ports == *" ${local_address##*:} "* ]] || continue
      case ${local_address%:*} in
      "$le" | "$be" | "$any4" | "$any6" | "$mapped_le" | "$mapped_be") ;;
      *) continue ;;
      esac
      if [ "$owner" != "$EUID" ]; then
        LISTENER="other $owner"
        return 0
      fi
      mine=true
    done
  done
  if $mine; then LISTENER=mine; else LISTENER=free; fi
}

# server_info <host> <port>: what the server there says about itself ({server, root, pid}).
server_info() {
  curl -sf --max-time 3 "http://$1:$2/__control/info" 2>/dev/null || true
}

# run_for_this_brasko <host> <port>: the server there runs on as long as this process (which
# becomes Brasko) runs; one started by hand runs on anyway.
run_for_this_brasko() {
  [[ $(curl -sf --max-time 3 -X POST -H 'Content-Type: application/json' -d "{\"pid\":$$}" \
    "http://$1:$2/__control/exit-with" 2>/dev/null) == *'"watching"'* ]]
}

# hmac_pads <key>: sets PAD_IN and PAD_OUT, the HMAC-SHA1 pads of the key as printf escapes.
# The key reaches a program only through a pipe (printf is part of bash): a command line is
# visible to every account.
hmac_pads() {
  local bytes=() byte i hex
  read -r -d '' -a bytes < <(printf '%s' "$1" | od -An -v -tu1) || true
  if [ "${#bytes[@]}" -gt 64 ]; then
    read -r -d '' -a bytes < <(printf '%s' "$1" | openssl dgst -sha1 -binary | od -An -v -tu1) || true
  fi
  PAD_IN="" PAD_OUT=""
  for ((i = 0; i < 64; i++)); do
    byte=${bytes[i]:-0}
    printf -v hex '\\x%02x' $((byte ^ 0x36))
    PAD_IN+=$hex
    printf -v hex '\\x%02x' $((byte ^ 0x5c))
    PAD_OUT+=$hex
  done
}

# hmac_sha1_base64 <text>: the signature of text with the key of the last hmac_pads.
hmac_sha1_base64() {
  # shellcheck disable=SC2059 # the pads are escapes only
  { printf "$PAD_OUT"; { printf "$PAD_IN"; printf '%s' "$1"; } | openssl dgst -sha1 -binary; } |
    openssl dgst -sha1 -binary | openssl base64 -A
}

# storage_answer <port> <key id> <secret>: the status of a signed request for a missing object.
storage_answer() {
  local date resource=/brasko/.run-key-check LC_ALL=C TZ=UTC0
  printf -v date '%(%a, %d %b %Y %H:%M:%S GMT)T' -1
  hmac_pads "$3"
  curl -s -o /dev/null -w '%{http_code}' --max-time 3 -H "Date: $date" \
    -H "Authorization: OSS $2:$(hmac_sha1_base64 $'GET\n\n\n'"$date"$'\n'"$resource")" \
    "http://127.0.0.1:$1$resource" 2>/dev/null || true
}

# read_key <file>: sets KEY_ID and KEY_SECRET from a key file; false when it names none.
read_key() {
  local line
  KEY_ID="" KEY_SECRET=""
  while IFS= read -r line; do
    case $line in
    OssAccessKeyId=*) KEY_ID=${line#*=} ;;
    OssAccessKeySecret=*) KEY_SECRET=${line#*=} ;;
    esac
  done <"$1"
  [ -n "$KEY_ID" ] && [ -n "$KEY_SECRET" ]
}

# own_file <path>: a regular file of this user, not a link.
own_file() {
  [ -f "$1" ] && [ ! -L "$1" ] && [ -O "$1" ]
}

# storage_key_proven <port> <key file>: the storage there knows the key of that file: it
# accepts a request signed with it (a missing object: 404) and refuses one signed with another
# secret (403). Both answers are asked, in a random order.
storage_key_proven() {
  local KEY_ID KEY_SECRET id secret wrong first second
  own_file "$2" && read_key "$2" || return 1
  id=$KEY_ID
  secret=$KEY_SECRET
  printf -v wrong '%08x%08x%08x' "$SRANDOM" "$SRANDOM" "$SRANDOM"
  if ((SRANDOM % 2)); then
    first=$(storage_answer "$1" "$id" "$secret")
    second=$(storage_answer "$1" "$id" "$wrong")
    [ "$first" = 404 ] && [ "$second" = 403 ]
  else
    first=$(storage_answer "$1" "$id" "$wrong")
    second=$(storage_answer "$1" "$id" "$secret")
    [ "$first" = 403 ] && [ "$second" = 404 ]
  fi
}

# verified <server> <host> <port> [ports...]: a server of ours of that kind (and, for the
# storage, one that proves the key of its folder) holds the port, runs for this Brasko from
# now on, and still belongs to this user afterwards. USE_KEY_FILE names the storage's key file.
verified() {
  local server=$1 host=$2 port=$3 info
  shift 2
  listener_state "$host" "$@"
  [ "$LISTENER" = mine ] || return 1
  info=$(server_info "$host" "$port")
  [[ $info == *"\"server\":\"$server\""* ]] || return 1
  if [ "$server" = object-storage ]; then
    [[ $info =~ \"root\":\"([^\"]*)\" ]] || return 1
    USE_KEY_FILE=${BASH_REMATCH[1]}.key
    storage_key_proven "$port" "$USE_KEY_FILE" || return 1
  fi
  run_for_this_brasko "$host" "$port" || return 1
  listener_state "$host" "$@"
  [ "$LISTENER" = mine ]
}

# holder <state> <host> <port>: who holds the port, for a message.
holder() {
  case $1 in
  other*) echo "$2:$3 is held by a program of another user (uid ${1#other })" ;;
  *) echo "$2:$3 is held by a program of this user that is not one of our services or whose key this run does not know" ;;
  esac
}

# launch <name> <binary> <host> <port> [extra arguments...]: starts it, when it was built, for
# this process (which becomes Brasko); LAUNCHED holds its pid. Returns 1 when it is missing.
launch() {
  local name=$1 program=$BIN/$2 host=$3 port=$4
  shift 4
  if [ ! -x "$program" ]; then
    echo "$name: not built yet, not started"
    return 1
  fi
  [ -d "$SERVICES/$name" ] || mkdir -p "$SERVICES/$name"
  : >"$SERVICES/$name.out"
  "$program" --host "$host" --port "$port" --root "$SERVICES/$name" --exit-with $$ "$@" \
    >"$SERVICES/$name.out" 2>&1 </dev/null &
  LAUNCHED=$!
}

# await <name> <pid> <host>: waits until the launched service prints its port (PORT holds it);
# returns 1 when it did not start (a taken port among the reasons: the servers never share one).
await() {
  local name=$1 pid=$2 host=$3 line i
  for ((i = 0; i < 1000; i++)); do
    line=""
    read -r line <"$SERVICES/$name.out" || true
    if [[ $line == "PORT "* ]]; then
      PORT=${line#PORT }
      echo "$name: listening on $host:$PORT"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    pause 0.01
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name: did not start: $(tail -n 1 "$SERVICES/$name.out" 2>/dev/null)"
  return 1
}

# start <name> <binary> <host> <port> [extra arguments...]
start() {
  launch "$@" || return 1
  await "$1" "$LAUNCHED" "$3"
}

# provide <name> <server> <port> [extra arguments...]: a service on 127.0.0.1 for this run:
# ours already on the port, else a new one there, else (the port held by a program that is
# not ours, or by a connection) a new one on a free port. Writes
# "<port> <key file>" to $SERVICES/<name>.use (the key file of a storage found running, else
# none); returns 1 when no service could be had.
provide() {
  local name=$1 server=$2 port=$3 state
  shift 3
  listener_state 127.0.0.1 "$port"
  state=$LISTENER
  if [ "$state" = free ]; then
    if start "$name" "$server" 127.0.0.1 "$port" "$@"; then
      echo "$PORT" >"$SERVICES/$name.use"
      return 0
    fi
    # Another run or program may have taken it meanwhile.
    listener_state 127.0.0.1 "$port"
    state=$LISTENER
  fi
  USE_KEY_FILE=""
  if [ "$state" = mine ] && verified "$server" 127.0.0.1 "$port"; then
    echo "$name: already running on 127.0.0.1:$port, used as it is"
    echo "$port $USE_KEY_FILE" >"$SERVICES/$name.use"
    return 0
  fi
  if [ "$state" != free ]; then
    echo "$name: $(holder "$state" 127.0.0.1 "$port"); not used"
  elif grep -qs "already in use" "$SERVICES/$name.out"; then
    # No program listens there, yet the port cannot be had: a connection's end holds it.
    echo "$name: 127.0.0.1:$port is held by a connection of another program; not used"
  else
    return 1
  fi
  start "$name" "$server" 127.0.0.1 0 "$@" || return 1
  echo "$PORT" >"$SERVICES/$name.use"
}

# The storage's key: the one this application folder's storage had before, else a new one.
# The key file (this user's alone) is written before the storage starts, so that a run that
# finds the storage running finds its key as well; the secret reaches the storage through
# its environment, which only this user can read.
storage_key() {
  KEY_FILE=$SERVICES/object-storage.key
  own_file "$KEY_FILE" && read_key "$KEY_FILE" && return 0
  printf -v KEY_ID '%08X%08X' "$SRANDOM" "$SRANDOM"
  printf -v KEY_SECRET '%08x%08x%08x%06x' "$SRANDOM" "$SRANDOM" "$SRANDOM" $((SRANDOM & 0xffffff))
  printf 'OssAccessKeyId=%s\nOssAccessKeySecret=%s\n' "$KEY_ID" "$KEY_SECRET" >"$KEY_FILE.tmp"
  mv -f "$KEY_FILE.tmp" "$KEY_FILE"
}

# has_bind_right <program>: the program may listen on ports below 1024. getcap lies in
# /usr/sbin, outside an ordinary user's PATH.
has_bind_right() {
  local getcap
  getcap=$(PATH="$PATH:/usr/sbin:/sbin" command -v getcap) || return 1
  [[ $("$getcap" "$1" 2>/dev/null) == *cap_net_bind_service* ]]
}

# The classroom device listens on ports 80 and 554 like the real one: as root, or with the right
# to bind them given to the program (run.sh asks for it; nothing is asked here).
device_can_bind() {
  [ "$EUID" -eq 0 ] && return 0
  [ -x "$BIN/device-simulator" ] || return 0
  has_bind_right "$BIN/device-simulator" && return 0
  echo "device: not started: it cannot listen on ports 80 and 554 without that right, so the" \
    "training pages cannot be tried (run ./scripts/run.sh once with sudo rights, or as root)" >&2
  return 1
}

# The classroom device listens on fixed ports, 80 (control), 554 (streams) and 9090 (files),
# like the real one, so each device has an address of its own. The addresses of this run's
# device: the one a run before moved it to (while BRASKO_DEVICE_HOST stays the same), the usual
# one, then the 16 beside it. The first DEVICE_NAMED of them are the ones Brasko may have been
# given before.
DEVICE_MOVED=$SERVICES/device.address
device_candidates() {
  local from to a b c d i
  DEVICE_CANDIDATES=()
  if own_file "$DEVICE_MOVED" && read -r from to <"$DEVICE_MOVED" && [ "$from" = "$DEVICE_HOST" ] &&
    [[ $to =~ ^127\.[0-9]+\.[0-9]+\.[0-9]+$ ]] && [ "$to" != "$DEVICE_HOST" ]; then
    DEVICE_CANDIDATES+=("$to")
  fi
  DEVICE_CANDIDATES+=("$DEVICE_HOST")
  DEVICE_NAMED=${#DEVICE_CANDIDATES[@]}
  IFS=. read -r a b c d <<<"$DEVICE_HOST"
  for ((i = 1; i <= 16; i++)); do
    to=$a.$b.$c.$(((d + i - 1) % 254 + 1))
    [ "$to" = "${DEVICE_CANDIDATES[0]}" ] || DEVICE_CANDIDATES+=("$to")
  done
}

# pick_device: DEVICE_ADDRESS, the first address of this run's device where our device already
# runs (and from now on runs for this Brasko) or where nothing listens; DEVICE_RUNNING tells
# which. Empty when every one is held by a program of another user or one that is not ours.
pick_device() {
  local host
  DEVICE_ADDRESS="" DEVICE_RUNNING=false
  for host in "${DEVICE_CANDIDATES[@]}"; do
    listener_state "$host" 80 554 9090
    case $LISTENER in
    free)
      DEVICE_ADDRESS=$host
      break
      ;;
    mine)
      if verified device-simulator "$host" 80 80 554 9090; then
        echo "device: already running on $host:80, used as it is"
        DEVICE_ADDRESS=$host DEVICE_RUNNING=true
        break
      fi
      ;;
    esac
    echo "device: $(holder "$LISTENER" "$host" 80); not used"
  done
  if [ -n "$DEVICE_ADDRESS" ] && [ "$DEVICE_ADDRESS" != "$DEVICE_HOST" ]; then
    echo "$DEVICE_HOST $DEVICE_ADDRESS" >"$DEVICE_MOVED"
  elif [ "$DEVICE_ADDRESS" = "$DEVICE_HOST" ]; then
    [ ! -e "$DEVICE_MOVED" ] || rm -f "$DEVICE_MOVED"
  fi
}

# start_device: this run's device on DEVICE_ADDRESS; one of ours that took the address
# meanwhile (another run.sh's) is used as it is.
start_device() {
  start device device-simulator "$DEVICE_ADDRESS" 80 && return 0
  listener_state "$DEVICE_ADDRESS" 80 554 9090
  [ "$LISTENER" = mine ] && verified device-simulator "$DEVICE_ADDRESS" 80 80 554 9090 || return 1
  echo "device: already running on $DEVICE_ADDRESS:80, used as it is"
}

# training_ip: TRAINING_IP, the device address in Brasko's settings (TrainingIP of Options in
# config.ini), empty when none.
CONFIG=$APP_DIR/config.ini
training_ip() {
  local line group=""
  TRAINING_IP=""
  [ -f "$CONFIG" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    case $line in
    '['*']') group=$line ;;
    TrainingIP=*) [ "$group" != "[Options]" ] || TRAINING_IP=${line#*=} ;;
    esac
  done <"$CONFIG"
}

# set_training_ip <address>: Brasko's settings name that device address instead.
set_training_ip() {
  local line group="" text=""
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '['*']'*) group=${line%$'\r'} ;; esac
    [ "$group" = "[Options]" ] && [[ $line == TrainingIP=* ]] && line=TrainingIP=$1
    text+=$line$'\n'
  done <"$CONFIG"
  printf '%s' "$text" >"$CONFIG.tmp"
  mv -f "$CONFIG.tmp" "$CONFIG"
}

# point_brasko_at_device: when Brasko's settings name an address of this run's device, Brasko
# gets this run's device (POINTED): its settings follow the device, once it runs, to the
# address it has now. With no device of ours to give, an address held by anyone stops the
# start: Brasko would send the device's account there.
point_brasko_at_device() {
  local candidate ours=false
  POINTED=false
  training_ip
  [ -n "$TRAINING_IP" ] || return 0
  for candidate in "${DEVICE_CANDIDATES[@]:0:DEVICE_NAMED}"; do
    [ "$TRAINING_IP" = "$candidate" ] && ours=true
  done
  $ours || [ "$TRAINING_IP" = "$DEVICE_ADDRESS" ] || return 0
  if [ -n "$DEVICE_ADDRESS" ]; then
    [ "$TRAINING_IP" = "$DEVICE_ADDRESS" ] || own_file "$CONFIG" || {
      echo "brasko-start.sh: Brasko's device address cannot be moved to $DEVICE_ADDRESS in $CONFIG, which is not" \
        "a file of this user, so Brasko is not started" >&2
      exit 1
    }
    POINTED=true
    return 0
  fi
  listener_state "$TRAINING_IP" 80 554 9090
  [ "$LISTENER" = free ] && return 0
  echo "brasko-start.sh: Brasko's device address $TRAINING_IP (TrainingIP in config.ini): $(holder "$LISTENER" \
    "$TRAINING_IP" 80), and no device of this run could be had, so Brasko is not started" >&2
  exit 1
}

# The web service and the storage start side by side; Brasko waits for them, as it asks them
# at once. The device is only needed once a training page opens: its start, the heaviest,
# begins once they answer and goes on beside Brasko's, unless Brasko's settings name it.
provide web-service web-service "$WEB_PORT" &
web_start=$!
storage_key
BRASKO_OSS_KEY_SECRET=$KEY_SECRET provide object-storage object-storage "$OSS_PORT" \
  --key-id "$KEY_ID" --buckets brasko,braskosave --public-buckets braskosave &
storage_start=$!
device_candidates
DEVICE_ADDRESS="" DEVICE_RUNNING=false
device_can_bind && pick_device
point_brasko_at_device
if $POINTED; then
  $DEVICE_RUNNING || start_device || {
    echo "brasko-start.sh: no device of this run could be started on $DEVICE_ADDRESS for Brasko's device address" \
      "$TRAINING_IP (TrainingIP in config.ini), so Brasko is not started" >&2
    exit 1
  }
  if [ "$TRAINING_IP" != "$DEVICE_ADDRESS" ]; then
    set_training_ip "$DEVICE_ADDRESS"
    echo "device: Brasko's device address (TrainingIP in config.ini) moved from $TRAINING_IP to $DEVICE_ADDRESS"
  fi
fi
wait "$web_start" && read -r WEB_PORT _ <"$SERVICES/web-service.use" ||
  { echo "brasko-start.sh: no web service, so Brasko is not started" >&2; exit 1; }
wait "$storage_start" && read -r OSS_PORT USED_KEY_FILE <"$SERVICES/object-storage.use" ||
  { echo "brasko-start.sh: no object storage, so Brasko is not started" >&2; exit 1; }
if [ -n "$USED_KEY_FILE" ] && ! { own_file "$USED_KEY_FILE" && read_key "$USED_KEY_FILE"; }; then
  echo "brasko-start.sh: the key of the object storage cannot be read from $USED_KEY_FILE" >&2
  exit 1
fi
[ -z "$DEVICE_ADDRESS" ] || $POINTED || $DEVICE_RUNNING || (start_device &)

deployment="[Deployment]
WebServiceBaseUrl=http://127.0.0.1:$WEB_PORT
CloudDiskBaseUrl=http://127.0.0.1:$WEB_PORT/disk
OssEndpoint=http://127.0.0.1:$OSS_PORT
OssAccessKeyId=$KEY_ID
OssAccessKeySecret=$KEY_SECRET
UploadBucketPublicUrl=http://127.0.0.1:$OSS_PORT/braskosave/
UpdaterPublicKey=updater_public.pem
"
current=""
[ -f "$APP_DIR/deployment.ini" ] && IFS= read -r -d '' current <"$APP_DIR/deployment.ini" || true
if [ "$current" != "$deployment" ]; then
  printf '%s' "$deployment" >"$APP_DIR/deployment.ini.tmp"
  mv -f "$APP_DIR/deployment.ini.tmp" "$APP_DIR/deployment.ini"
fi
umask "$USER_UMASK"

echo "Brasko: application folder $APP_DIR"
exec {PAUSE_FD}<&-
BRASKO_APP_DIR=$APP_DIR exec "$BIN/Brasko" "$@"
