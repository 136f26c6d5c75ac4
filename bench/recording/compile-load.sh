#!/usr/bin/env bash
# The load of a parallel build beside a recording benchmark: loops that compile one Qt-heavy
# unit of this project (the whiteboard's board view) over and over, its output thrown away,
# on the processors this script may run on (those of the benchmark when it is started beside
# it the same way). Ends its loops when it ends (SIGTERM, SIGINT).
#   bench/recording/compile-load.sh [build folder [loops]]   (defaults build/test, 8)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build/test}" && pwd)
loops=${2:-8}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }
# The unit's own compile command, its object written nowhere.
command=$(python3 - "$build/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("src/whiteboard/ui/BoardView.cpp"):
        args = shlex.split(entry["command"])
        args[args.index("-o") + 1] = "/dev/null"
        print(entry["directory"])
        print(shlex.join(args))
        break
PY
)
folder=$(head -n 1 <<<"$command")
compile=$(tail -n 1 <<<"$command")
[ -n "$compile" ] || { echo "no compile command for the board view" >&2; exit 1; }
cd "$folder"
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap 'finish; exit 0' TERM INT
for _ in $(seq 1 "$loops"); do
  (while :; do eval "$compile" >/dev/null 2>&1; done) &
  pids+=($!)
done
echo "compile-load: $loops loops of the board view's compile" >&2
wait
