# Sourced by the scripts: a virtual X display (1920x1080x24) and a private PulseAudio
# daemon with null sinks for the speaker ("spk") and the microphone ("mic").
# Both are stopped when the sourcing shell exits.

brasko_start_xvfb() {
  if [ -n "${BRASKO_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n
  for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then break; fi
  done
  Xvfb ":${n}" -screen 0 1920x1080x24 -nolisten tcp -ac >/dev/null 2>&1 &
  BRASKO_XVFB_PID=$!
  export DISPLAY=":${n}"
  local i
  for i in $(seq 1 100); do
    if xdpyinfo >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  echo "Xvfb did not start on ${DISPLAY}" >&2
  return 1
}

brasko_start_pulse() {
  BRASKO_PULSE_DIR=$(mktemp -d /tmp/brasko-pulse.XXXXXX)
  export XDG_RUNTIME_DIR="$BRASKO_PULSE_DIR"
  export PULSE_SERVER="unix:$BRASKO_PULSE_DIR/native"
  HOME="$BRASKO_PULSE_DIR" pulseaudio -D --system=false --exit-idle-time=-1 -n --disallow-exit \
    --load="module-null-sink sink_name=spk rate=48000 channels=2" \
    --load="module-null-sink sink_name=mic rate=48000 channels=2" \
    --load="module-native-protocol-unix socket=$BRASKO_PULSE_DIR/native auth-anonymous=1" \
    --log-target=file:"$BRASKO_PULSE_DIR/pulse.log" >/dev/null 2>&1 || true
  local i
  for i in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink spk >/dev/null 2>&1 || true
      pactl set-default-source mic.monitor >/dev/null 2>&1 || true
      return 0
    fi
    sleep 0.05
  done
  echo "PulseAudio did not start (tests that need sound will fail)" >&2
  return 0
}

brasko_stop_env() {
  if [ -n "${BRASKO_PULSE_DIR:-}" ]; then
    # The daemon was started with --disallow-exit: end it by the pid it wrote.
    local pid
    pid=$(cat "$BRASKO_PULSE_DIR/pulse/pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
      kill "$pid" >/dev/null 2>&1 || true
      local i
      for i in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    rm -rf "$BRASKO_PULSE_DIR"
  fi
  if [ -n "${BRASKO_XVFB_PID:-}" ]; then kill "$BRASKO_XVFB_PID" >/dev/null 2>&1 || true; fi
}
