#!/usr/bin/env bash
# guard.sh SCRIPT [ARGUMENT...]: runs a whole-program test so that nothing
# it starts outlives it. Every process of the test carries PELORIX_TEST_TAG
# in its environment. Whatever still runs a moment after the test has ended
# is named, stopped, and fails the test. When this shell is killed instead
# (ctest does so to a test that runs too long, with the processes below it,
# but misses those whose parent has gone), a watchdog outside the test's
# processes stops them. Both add what they stopped to the file
# PELORIX_TEST_LEFTOVERS, when given, which ./run-tests reports.
set -u
. "$(dirname "$0")/procs.sh"
name=$(basename "$1" .sh)
tag_value="$name.$$.$(date +%s%N)"
tag="PELORIX_TEST_TAG=$tag_value"
guard=$$

# report WHAT: the processes in TAGGED, named on standard output and in the
# run's file.
report() {
  local text
  text="$name: $1:"$'\n'"$(describe_pids "${TAGGED[@]}" | sed 's/^/  /')"
  echo "$text"
  [ -z "${PELORIX_TEST_LEFTOVERS:-}" ] || echo "$text" >> "$PELORIX_TEST_LEFTOVERS"
}

# Waits for this shell to go, then stops what the test left. Started before
# the tag is exported, so it carries none; deaf to the signals of a Ctrl-C
# or a closed terminal, which reach the test too.
watchdog() {
  trap '' INT TERM HUP QUIT
  tail --pid="$guard" -s 0.3 -f /dev/null
  find_tagged "$tag"
  [ ${#TAGGED[@]} = 0 ] && return 0
  report "still running when the test was stopped"
  stop_tagged "$tag"
}
# Its parent ends at once, so the watchdog is no process below this shell.
watchdog_pid=$( (watchdog </dev/null >/dev/null 2>&1 & echo $!) )

export PELORIX_TEST_TAG=$tag_value
bash "$@"
status=$?
# A process told to end may take a moment to do so.
if ! wait_tagged_gone "$tag" 3; then
  report "left running after the test ended"
  stop_tagged "$tag" || report "could not be stopped"
  [ "$status" != 0 ] || status=1
fi
kill -KILL "$watchdog_pid" 2>/dev/null
exit "$status"
