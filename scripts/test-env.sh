# Sourced by the scripts: a virtual X display (1920x1080x24), a second one with a window
# manager, and a private PulseAudio daemon with null sinks for the speaker ("spk") and the
# microphone ("mic").
# Both start functions print why and return non-zero when their server does not answer
# (the recording tests fail without them). Both servers are stopped by brasko_stop_env,
# which the sourcing script runs on exit.

# brasko_xvfb_on_free_display <variable for the pid>: starts an Xvfb (1920x1080x24) on the
# first free display between :91 and :140, prints the display (":n") and sets the variable.
brasko_xvfb_on_free_display() {
  local n free=""
  for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then free=$n; break; fi
  done
  if [ -z "$free" ]; then
    echo "Xvfb did not start: no free display between :91 and :140 (stale /tmp/.X*-lock files?)" >&2
    return 1
  fi
  # -noreset: the server must not reset (and refuse connections meanwhile) when its last
  # client leaves between two tests.
  Xvfb ":${free}" -screen 0 1920x1080x24 -nolisten tcp -noreset -ac >/dev/null 2>&1 &
  local pid=$!
  printf -v "$1" '%s' "$pid"
  local i
  for i in $(seq 1 100); do
    # Only our own server counts: one that has exited has not started.
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" 2>/dev/null || status=$?
      printf -v "$1" '%s' ""
      echo "Xvfb did not start on :${free}: it exited with status ${status}" >&2
      return 1
    fi
    # Its socket first (a test in the shell, no program started), then an answer.
    if [ -S "/tmp/.X11-unix/X${free}" ] && DISPLAY=":${free}" xdpyinfo >/dev/null 2>&1 && kill -0 "$pid" 2>/dev/null; then
      BRASKO_NEW_DISPLAY=":${free}"
      return 0
    fi
    sleep 0.05
  done
  echo "Xvfb did not start on :${free}: no answer after 5 s" >&2
  return 1
}

# brasko_free_port [taken port...]: prints a loopback port for a server of a test. It lies
# outside the range the kernel gives outgoing connections (below it, or above it when the
# range starts low: any free port in it may be taken by one at any time, and a listener
# cannot share it), no socket of any state holds it, and it is none of the given ones. BRASKO_PROC names another /proc (for the helper's own test).
brasko_free_port() {
  local proc=${BRASKO_PROC:-/proc} low high first last span start i port
  read -r low high <"$proc/sys/net/ipv4/ip_local_port_range" || return 1
  if [ "$low" -gt 11024 ]; then
    first=10000 last=$((low - 1))
  else
    first=$((high + 1)) last=65535
  fi
  local -A held=()
  for port in "$@"; do held[$port]=1; done
  # Local addresses as the kernel lists them: "0100007F:4E20" (the port in hex).
  while read -r port; do
    held[$((16#$port))]=1
  done < <(awk 'FNR > 1 { sub(/.*:/, "", $2); print $2 }' "$proc/net/tcp" "$proc/net/tcp6" 2>/dev/null)
  span=$((last - first + 1))
  start=$(((RANDOM * 32768 + RANDOM) % span))
  for ((i = 0; i < span; i++)); do
    port=$((first + (start + i) % span))
    if [ -z "${held[$port]:-}" ]; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port between $first and $last" >&2
  return 1
}

# brasko_new_host: a loopback address of its own for a device (whose ports are fixed).
brasko_new_host() {
  echo "127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
}

brasko_start_xvfb() {
  if [ -n "${BRASKO_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  brasko_xvfb_on_free_display BRASKO_XVFB_PID || return 1
  export DISPLAY="$BRASKO_NEW_DISPLAY"
}

# A second display with a reparenting window manager (openbox) for the tests that need one:
# BRASKO_WM_DISPLAY names it. The main display stays a bare X server.
brasko_start_wm_display() {
  brasko_xvfb_on_free_display BRASKO_WM_XVFB_PID || return 1
  export BRASKO_WM_DISPLAY="$BRASKO_NEW_DISPLAY"
  BRASKO_WM_DIR=$(mktemp -d "${TMPDIR:-/tmp}/brasko-wm.XXXXXX") || {
    echo "openbox did not start: no temporary folder" >&2
    return 1
  }
  DISPLAY="$BRASKO_WM_DISPLAY" HOME="$BRASKO_WM_DIR" XDG_CONFIG_HOME="$BRASKO_WM_DIR" \
    openbox --sm-disable >"$BRASKO_WM_DIR/openbox.log" 2>&1 &
  BRASKO_WM_PID=$!
  local i
  for i in $(seq 1 100); do
    if ! kill -0 "$BRASKO_WM_PID" 2>/dev/null; then
      BRASKO_WM_PID=""
      echo "openbox did not start on ${BRASKO_WM_DISPLAY}: $(tail -n 1 "$BRASKO_WM_DIR/openbox.log")" >&2
      return 1
    fi
    # The window manager is up once it names its check window on the root.
    if DISPLAY="$BRASKO_WM_DISPLAY" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    sleep 0.05
  done
  echo "openbox did not start on ${BRASKO_WM_DISPLAY}: no answer after 5 s" >&2
  return 1
}

brasko_start_pulse() {
  BRASKO_PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/brasko-pulse.XXXXXX") || {
    echo "PulseAudio did not start: no temporary folder" >&2
    return 1
  }
  export XDG_RUNTIME_DIR="$BRASKO_PULSE_DIR"
  export PULSE_SERVER="unix:$BRASKO_PULSE_DIR/native"
  local status=0
  HOME="$BRASKO_PULSE_DIR" pulseaudio -D --system=false --exit-idle-time=-1 -n --disallow-exit \
    --load="module-null-sink sink_name=spk rate=48000 channels=2" \
    --load="module-null-sink sink_name=mic rate=48000 channels=2" \
    --load="module-native-protocol-unix socket=$BRASKO_PULSE_DIR/native auth-anonymous=1" \
    --log-target=file:"$BRASKO_PULSE_DIR/pulse.log" >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "PulseAudio did not start: pulseaudio exited with status ${status} (log: $BRASKO_PULSE_DIR/pulse.log)" >&2
    [ -s "$BRASKO_PULSE_DIR/pulse.log" ] && tail -n 5 "$BRASKO_PULSE_DIR/pulse.log" >&2
    return 1
  fi
  local i
  for i in $(seq 1 100); do
    # Its socket first (a test in the shell, no program started), then an answer.
    if [ -S "$BRASKO_PULSE_DIR/native" ] && pactl info >/dev/null 2>&1; then
      pactl set-default-sink spk >/dev/null 2>&1 || true
      pactl set-default-source mic.monitor >/dev/null 2>&1 || true
      return 0
    fi
    sleep 0.05
  done
  echo "PulseAudio did not start: no answer on $PULSE_SERVER after 5 s" >&2
  return 1
}

brasko_stop_env() {
  local i
  if [ -n "${BRASKO_PULSE_DIR:-}" ]; then
    # The daemon was started with --disallow-exit: end it by the pid it wrote.
    local pid
    pid=$(cat "$BRASKO_PULSE_DIR/pulse/pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
      kill "$pid" >/dev/null 2>&1 || true
      for i in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    rm -rf "$BRASKO_PULSE_DIR"
    BRASKO_PULSE_DIR=""
  fi
  if [ -n "${BRASKO_WM_PID:-}" ]; then
    kill "$BRASKO_WM_PID" >/dev/null 2>&1 || true
    for i in $(seq 1 40); do kill -0 "$BRASKO_WM_PID" 2>/dev/null || break; sleep 0.05; done
    BRASKO_WM_PID=""
  fi
  if [ -n "${BRASKO_WM_DIR:-}" ]; then
    rm -rf "$BRASKO_WM_DIR"
    BRASKO_WM_DIR=""
  fi
  if [ -n "${BRASKO_WM_XVFB_PID:-}" ]; then
    kill "$BRASKO_WM_XVFB_PID" >/dev/null 2>&1 || true
    for i in $(seq 1 40); do kill -0 "$BRASKO_WM_XVFB_PID" 2>/dev/null || break; sleep 0.05; done
    BRASKO_WM_XVFB_PID=""
  fi
  if [ -n "${BRASKO_XVFB_PID:-}" ]; then
    # Ended with SIGTERM, Xvfb removes its lock file and socket itself.
    kill "$BRASKO_XVFB_PID" >/dev/null 2>&1 || true
    for i in $(seq 1 40); do kill -0 "$BRASKO_XVFB_PID" 2>/dev/null || break; sleep 0.05; done
    BRASKO_XVFB_PID=""
  fi
}
