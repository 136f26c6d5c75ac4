# Sourced by the scripts: a virtual X display (1920x1080x24) and a private PulseAudio
# daemon with null sinks for the speaker ("spk") and the microphone ("mic").
# Both start functions print why and return non-zero when their server does not answer
# (the recording tests fail without them). Both servers are stopped by brasko_stop_env,
# which the sourcing script runs on exit.

brasko_start_xvfb() {
  if [ -n "${BRASKO_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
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
  BRASKO_XVFB_PID=$!
  export DISPLAY=":${free}"
  local i
  for i in $(seq 1 100); do
    # Only our own server counts: one that has exited has not started.
    if ! kill -0 "$BRASKO_XVFB_PID" 2>/dev/null; then
      local status=0
      wait "$BRASKO_XVFB_PID" 2>/dev/null || status=$?
      BRASKO_XVFB_PID=""
      echo "Xvfb did not start on ${DISPLAY}: it exited with status ${status}" >&2
      return 1
    fi
    if xdpyinfo >/dev/null 2>&1 && kill -0 "$BRASKO_XVFB_PID" 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "Xvfb did not start on ${DISPLAY}: no answer after 5 s" >&2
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
    if pactl info >/dev/null 2>&1; then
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
  if [ -n "${BRASKO_XVFB_PID:-}" ]; then
    # Ended with SIGTERM, Xvfb removes its lock file and socket itself.
    kill "$BRASKO_XVFB_PID" >/dev/null 2>&1 || true
    for i in $(seq 1 40); do kill -0 "$BRASKO_XVFB_PID" 2>/dev/null || break; sleep 0.05; done
    BRASKO_XVFB_PID=""
  fi
}
