#!/usr/bin/env bash
# scripts/test-env.sh: a display or sound server that does not start stops the test run
# with a message, and the exit trap still cleans up. The servers are replaced by stubs on
# PATH; everything runs in a folder of its own (TMPDIR, XDG_RUNTIME_DIR) and only
# processes started here are ended.
# usage: test_testenv.sh SOURCE_DIR
set -u
SOURCE_DIR=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
ENV_SCRIPT="$SOURCE_DIR/scripts/test-env.sh"
T=$(mktemp -d "${TMPDIR:-/tmp}/brasko-testenv.XXXXXX")
trap 'rm -rf "$T"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A stub server: notes that it ran, then exits with the given status.
stub() {
  local dir=$1 name=$2 status=$3
  mkdir -p "$dir"
  printf '#!/bin/sh\ntouch "%s/%s.ran"\nexit %s\n' "$dir" "$name" "$status" >"$dir/$name"
  chmod +x "$dir/$name"
}

# Runs the start sequence of scripts/test.sh (set -e, exit trap, then the start functions)
# in a clean environment; the Xvfb it starts, if any, is written to $case/xvfb.
run_sequence() {
  local case=$1 path=$2
  shift 2
  mkdir -p "$case/tmp" "$case/run"
  env -u DISPLAY -u PULSE_SERVER -u BRASKO_KEEP_DISPLAY \
    PATH="$path" TMPDIR="$case/tmp" XDG_RUNTIME_DIR="$case/run" CASE="$case" ENV_SCRIPT="$ENV_SCRIPT" \
    bash -c '
      set -euo pipefail
      . "$ENV_SCRIPT"
      trap brasko_stop_env EXIT
      for step in "$@"; do
        "$step"
        if [ "$step" = brasko_start_xvfb ]; then echo "${DISPLAY#:} $BRASKO_XVFB_PID" >"$CASE/xvfb"; fi
      done
      echo REACHED' sequence "$@" >"$case/out" 2>"$case/err"
  echo $? >"$case/status"
}

# name | stubbed server | stub status | start steps | expected message
cases=(
  "pulseaudio fails|pulseaudio|1|brasko_start_pulse|PulseAudio did not start: pulseaudio exited with status 1"
  "pulseaudio never answers|pulseaudio|0|brasko_start_pulse|PulseAudio did not start: no answer"
  "Xvfb fails|Xvfb|1|brasko_start_xvfb brasko_start_pulse|Xvfb did not start on :"
  "pulseaudio fails after a real Xvfb|pulseaudio|1|brasko_start_xvfb brasko_start_pulse|PulseAudio did not start"
)

i=0
for row in "${cases[@]}"; do
  IFS='|' read -r name server status steps message <<<"$row"
  i=$((i + 1))
  case="$T/case$i"
  stub "$case/bin" "$server" "$status"
  # shellcheck disable=SC2086
  run_sequence "$case" "$case/bin:$PATH" $steps
  rc=$(cat "$case/status")
  [ -e "$case/bin/$server.ran" ] || fail "$name: the $server stub did not run"
  [ "$rc" -ne 0 ] || fail "$name: the start sequence succeeded"
  grep -q REACHED "$case/out" && fail "$name: the run went on after the failed start"
  grep -qF "$message" "$case/err" || fail "$name: no message '$message' in: $(cat "$case/err")"
  # The exit trap cleaned up: no sound server folder, no display left running.
  leftovers=$(find "$case/tmp" -mindepth 1 -maxdepth 1 -name 'brasko-pulse.*' | wc -l)
  [ "$leftovers" -eq 0 ] || fail "$name: the sound server's folder is left in $case/tmp"
  if [ -s "$case/xvfb" ]; then
    read -r n pid <"$case/xvfb"
    if kill -0 "$pid" 2>/dev/null; then
      fail "$name: Xvfb :$n (pid $pid) still runs"
      kill "$pid" 2>/dev/null
    fi
    [ ! -e "/tmp/.X$n-lock" ] || fail "$name: /tmp/.X$n-lock is left"
    [ ! -e "/tmp/.X11-unix/X$n" ] || fail "$name: /tmp/.X11-unix/X$n is left"
  elif [[ "$steps" == brasko_start_xvfb* && "$server" != Xvfb ]]; then
    fail "$name: the real Xvfb did not start: $(cat "$case/err")"
  fi
  echo "$name: exit status $rc; $(tr '\n' ' ' <"$case/err")"
done

# brasko_free_port on a /proc of the test's own: the kernel's range for outgoing connections
# and socket tables where every port but one is held, in every state and both families.
# name | kernel range | first..last held | the one left | given ports | expected port or message
port_cases=(
  "below the kernel's range|11100 60999|10000 11099|10777||10777"
  "a given port counts as held|11100 60999|10000 11099|10777|10777 10001|no free port between 10000 and 11099"
  "a range from the bottom: above it|1024 60999|61000 65535|65000||65000"
)
states=(0A 01 06 08)
for row in "${port_cases[@]}"; do
  IFS='|' read -r name range held left given expected <<<"$row"
  proc="$T/proc-${name// /-}"
  mkdir -p "$proc/sys/net/ipv4" "$proc/net"
  echo "$range" >"$proc/sys/net/ipv4/ip_local_port_range"
  header="  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode"
  echo "$header" >"$proc/net/tcp"
  echo "$header" >"$proc/net/tcp6"
  read -r from to <<<"$held"
  # Each table opened once for all its lines.
  exec 3>>"$proc/net/tcp" 4>>"$proc/net/tcp6"
  for ((port = from, n = 0; port <= to; port++, n++)); do
    [ "$port" -eq "$left" ] && continue
    if ((n % 2)); then
      printf '%4d: 0100007F:%04X 0100007F:9C40 %s 00000000:00000000 00:00000000 00000000 0 0 1 1\n' \
        "$n" "$port" "${states[n % 4]}" >&3
    else
      printf '%4d: 00000000000000000000000001000000:%04X 00000000000000000000000000000000:0000 %s 0 0 0\n' \
        "$n" "$port" "${states[n % 4]}" >&4
    fi
  done
  exec 3>&- 4>&-
  # shellcheck disable=SC2086 # one port a word
  out=$(BRASKO_PROC="$proc" bash -c '. "$1"; shift; brasko_free_port "$@"' pick "$ENV_SCRIPT" $given 2>&1)
  [ "$out" = "$expected" ] || fail "$name: brasko_free_port gave '$out', not '$expected'"
done
# On this machine's own /proc: never a port of the kernel's range for outgoing connections.
read -r low high </proc/sys/net/ipv4/ip_local_port_range
for i in 1 2 3 4 5; do
  port=$(bash -c '. "$1"; brasko_free_port' pick "$ENV_SCRIPT")
  if [ -z "$port" ] || { [ "$port" -ge "$low" ] && [ "$port" -le "$high" ]; }; then
    fail "brasko_free_port gave '$port', inside the kernel's range $low-$high"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all start failures stop the run; test ports lie outside the kernel's range and every socket's"
