#!/usr/bin/env bash
# usage: bench/runsh/start.sh [ROUNDS] [BUSY]
# A start of ./scripts/run.sh with nothing to do (nothing to build, the packages checked, its
# services not running, an application folder used before): the time from run.sh's start to
# Brasko (the moment run.sh becomes it) and to the start bar on the screen (the 180x108 window
# mapped), on a private Xvfb, ROUNDS times (default 5) after one start that prepares the folder,
# with BUSY busy loops beside (default 0). BRASKO_BUILD_DIR as for run.sh. Prints each round and
# the medians.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-5}
BUSY=${2:-0}
DIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-runsh.XXXXXX")
busy=()
. scripts/test-env.sh
finish() {
  local p
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  brasko_stop_env
  rm -rf "$DIR"
}
trap finish EXIT
brasko_start_xvfb
# A folder, ports and a device address of the bench's own.
export BRASKO_APP_DIR=$DIR/app XDG_CONFIG_HOME=$DIR/config XDG_DATA_HOME=$DIR/data XDG_CACHE_HOME=$DIR/cache
BRASKO_WEB_PORT=$(brasko_free_port)
BRASKO_OSS_PORT=$(brasko_free_port "$BRASKO_WEB_PORT")
BRASKO_DEVICE_HOST=$(brasko_new_host)
export BRASKO_WEB_PORT BRASKO_OSS_PORT BRASKO_DEVICE_HOST
mkdir -p "$BRASKO_APP_DIR"
exec {PAUSE}<> <(:)

# one_start: run.sh started and Brasko quit again; prints "<ms to Brasko> <ms to the start bar>".
one_start() {
  local t0 pid xev line state="" window="" name bar=""
  local -A size=()
  exec {XEV}< <(exec xev -root -event substructure)
  xev=$!
  read -rt 1 -u "$PAUSE" || true
  t0=$EPOCHREALTIME
  ./scripts/run.sh >"$DIR/run.out" 2>&1 &
  pid=$!
  (
    while read -r name <"/proc/$pid/comm"; do
      [ "$name" = Brasko ] && echo "$EPOCHREALTIME" >"$DIR/exec" && exit 0
      read -rt 0.002 -u "$PAUSE" || true
    done
  ) 2>/dev/null &
  while IFS= read -r -t 60 -u "$XEV" line; do
    if [[ $line =~ ^([A-Za-z]+)\ event, ]]; then
      state=${BASH_REMATCH[1]}
      continue
    fi
    [[ $line =~ window\ (0x[0-9a-f]+) ]] && window=${BASH_REMATCH[1]}
    [[ $line =~ width\ ([0-9]+),\ height\ ([0-9]+) ]] && size[$window]=${BASH_REMATCH[1]}x${BASH_REMATCH[2]}
    if [ "$state" = MapNotify ] && [ "${size[$window]:-}" = 180x108 ]; then
      bar=$EPOCHREALTIME
      break
    fi
  done
  kill "$xev" 2>/dev/null || true
  exec {XEV}<&-
  [ -n "$bar" ] || { cat "$DIR/run.out" >&2; echo "no start bar" >&2; exit 1; }
  read -r exec_at <"$DIR/exec"
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v a="$t0" -v b="$exec_at" -v c="$bar" 'BEGIN { printf "%.0f %.0f\n", (b - a) * 1000, (c - a) * 1000 }'
}

for ((i = 0; i < BUSY; i++)); do
  (while :; do :; done) &
  busy+=($!)
done
one_start >/dev/null
for ((round = 1; round <= ROUNDS; round++)); do
  read -r to_brasko to_bar < <(one_start)
  echo "round $round: Brasko after $to_brasko ms, the start bar after $to_bar ms ($((to_bar - to_brasko)) ms in Brasko)"
  echo "$to_brasko $to_bar" >>"$DIR/rounds"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median: Brasko after $(cut -d' ' -f1 "$DIR/rounds" | median) ms," \
  "the start bar after $(cut -d' ' -f2 "$DIR/rounds" | median) ms (load $(cut -d' ' -f1 /proc/loadavg), $BUSY busy loops)"
