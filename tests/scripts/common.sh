# shellcheck shell=bash
# Helpers the run.sh test scripts share (sourced). A script counts its faults with fail and
# ends with finish.
# Ports and device addresses of a test's own: brasko_free_port and brasko_new_host.
. "${BASH_SOURCE[0]%/*}/../../scripts/test-env.sh"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# finish <message>: exits 1 when a check failed, else says the message.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "$1"
}

# running <pid>: the process runs (one that has ended but is not reaped yet does not).
running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# wait_for <seconds> <command...>
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# server_pid <url>: the pid the server of ours there names; empty when none answers.
server_pid() {
  [[ $(curl -sf --max-time 3 "$1/__control/info" 2>/dev/null) =~ \"pid\":([0-9]+) ]] && echo "${BASH_REMATCH[1]}"
}
