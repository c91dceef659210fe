# Sourced by the test runners: finds the processes of a run or of one test
# by an entry of their environment, which every child inherits (a process
# name alone would also find those of other runs on the same machine).

# find_tagged NAME=VALUE: the running processes whose environment holds the
# entry, in the array TAGGED, this shell left out. Zombies have no
# environment left.
find_tagged() {
  local f
  TAGGED=()
  # grep runs without the entry, so it never finds itself.
  for f in $(env -u "${1%%=*}" grep -lszxF -- "$1" /proc/[0-9]*/environ); do
    f=${f#/proc/}
    f=${f%/environ}
    [ "$f" = "$$" ] || [ "$f" = "$BASHPID" ] || TAGGED+=("$f")
  done
}

# wait_tagged_gone NAME=VALUE SECONDS: waits until no process holds the
# entry, SECONDS at most; fails with those that still do in TAGGED.
wait_tagged_gone() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    find_tagged "$1"
    [ ${#TAGGED[@]} = 0 ] && return 0
    sleep 0.1
  done
  find_tagged "$1"
  [ ${#TAGGED[@]} = 0 ]
}

# describe_pids PID...: "PID COMMAND LINE", one line each, of those still there.
describe_pids() {
  local pid line
  for pid in "$@"; do
    line=$(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline") || continue
    [ -n "$line" ] && echo "$pid ${line% }"
  done
  return 0
}

# stop_tagged NAME=VALUE: ends every process that holds the entry, politely
# first (SIGTERM, 2 s to go), then for good (SIGKILL); again for any that
# were started meanwhile. Fails when some are still there.
stop_tagged() {
  for _ in 1 2 3; do
    find_tagged "$1"
    [ ${#TAGGED[@]} != 0 ] || return 0
    kill -TERM "${TAGGED[@]}" 2>/dev/null || true
    wait_tagged_gone "$1" 2 || kill -KILL "${TAGGED[@]}" 2>/dev/null || true
  done
  wait_tagged_gone "$1" 2
}
