#!/usr/bin/env bash
# The recording benchmark as an ordinary user (nobody) on a display with a window manager
# (openbox) and a compositing manager (xcompmgr), with a private sound server: the beeps go
# through the microphone (the null sink "mic", not the default one, whose monitor is the
# default source) with a 20 ms player, and every take is measured against the reference
# (a fast grab of the flash and a low-latency reader of the monitor).
#
# Run as root from the source folder:
#   bench/recording/as-user-composited.sh [build folder [seconds [takes [busy]]]]
# (defaults build/test, 20, 2, 0). MIC_DEFAULT=1 makes "mic" the default sink as well;
# BRASKO_BENCH_WRITER=paplay starts a player for each beep at its flash.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build/test}" && pwd)
seconds=${2:-20}
takes=${3:-2}
busy=${4:-0}
bench="$build/bin/bench_recording"
[ -x "$bench" ] || { echo "no $bench: build the target bench_recording first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: the benchmark itself runs as nobody" >&2; exit 1; }
command -v xcompmgr >/dev/null || { echo "xcompmgr is not installed (scripts/install-deps.sh)" >&2; exit 1; }

# shellcheck source-path=SCRIPTDIR/../.. source=scripts/test-env.sh
. "$here/scripts/test-env.sh"
user_dir=""
composite_pid=""
finish() {
  if [ -n "$composite_pid" ]; then kill "$composite_pid" 2>/dev/null || true; fi
  brasko_stop_env
  if [ -n "$user_dir" ]; then rm -rf "$user_dir"; fi
}
trap finish EXIT
brasko_start_wm_display
brasko_start_pulse
if [ -n "${MIC_DEFAULT:-}" ]; then
  pactl set-default-sink mic
  pactl set-default-source mic.monitor
fi
DISPLAY="$BRASKO_WM_DISPLAY" xcompmgr >/dev/null 2>&1 &
composite_pid=$!
sleep 0.5
kill -0 "$composite_pid" || { echo "xcompmgr did not start" >&2; exit 1; }

# The user reaches the sound server's socket, and has a home and runtime folder of his own.
chmod o+x "$BRASKO_PULSE_DIR"
user_dir=$(mktemp -d "${TMPDIR:-/tmp}/brasko-user.XXXXXX")
mkdir -p "$user_dir/home" "$user_dir/run" "$user_dir/tmp"
chown -R nobody:nogroup "$user_dir"
chmod 700 "$user_dir/run"

echo "display $BRASKO_WM_DISPLAY (openbox, xcompmgr), sound server $PULSE_SERVER," \
  "default sink $(pactl get-default-sink), default source $(pactl get-default-source)"
cd "$user_dir/tmp"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH="$PATH" DISPLAY="$BRASKO_WM_DISPLAY" PULSE_SERVER="$PULSE_SERVER" HOME="$user_dir/home" \
  XDG_RUNTIME_DIR="$user_dir/run" TMPDIR="$user_dir/tmp" QT_QPA_PLATFORM=xcb \
  ${BRASKO_BENCH_KEEP:+BRASKO_BENCH_KEEP=1} ${BRASKO_BENCH_WRITER:+BRASKO_BENCH_WRITER="$BRASKO_BENCH_WRITER"} \
  "$bench" "$seconds" "$takes" "$busy"
