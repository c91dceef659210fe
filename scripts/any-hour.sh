#!/usr/bin/env bash
# any-hour.sh [BUILD_DIR] [REGEX] [CTEST_ARGS...]: runs the tests of a build
# (default build/; those whose names REGEX matches, default all) with the
# clock starting at awkward hours: morning and evening of a winter day,
# just before midnight of a summer day and just after it, 29 February, the
# year's end, and in Los Angeles the spring gap and the autumn hour that
# comes twice; in UTC, Los Angeles, Kolkata (half an hour off) and
# Kiritimati (14 hours ahead). Each run's output goes to
# BUILD_DIR/any-hour/; prints a line per run, and fails when any run failed.
#
#   scripts/any-hour.sh build 'e2e\.(station|publish)|PublishMap' -j12
#
# The unit tests run under libfaketime with the wall clock starting there
# (the steady clock stays the machine's, as on a machine whose clock reads
# that time). A whole-program test is a shell script, and libfaketime
# preloaded into a shell loses its shared clock when a subshell ends; so the
# whole-program tests are given the start as PELORIX_TEST_START (and the
# zone as PELORIX_TEST_ZONE: the station tests name UTC otherwise) instead,
# and the station's programs start their clocks there. Files the kernel
# stamps keep the real time: a start far from today makes a file look old
# or new to a test that compares it with the clock.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
regex=${2:-.}
shift $(($# < 2 ? $# : 2))
[ $# -gt 0 ] || set -- -j6
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$faketime_lib" ] || { echo "any-hour: libfaketime is not installed (Debian: libfaketime)" >&2; exit 2; }
out="$build/any-hour"
mkdir -p "$out"
# The whole-program tests among those chosen, as one pattern.
whole=$(ctest --test-dir "$build" -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: \(e2e\.[^ ]*\)$/\1/p' | paste -sd'|')

runs=()
for zone in UTC America/Los_Angeles Asia/Kolkata Pacific/Kiritimati; do
  for start in "2026-12-22 06:15:00" "2026-12-22 17:40:00" "2026-07-15 23:59:40" "2026-07-16 00:00:20" \
               "2028-02-28 23:59:40" "2026-12-31 23:59:50"; do
    runs+=("$zone|$start")
  done
done
runs+=("America/Los_Angeles|2027-03-14 01:59:40" "America/Los_Angeles|2027-11-07 01:59:40"
       "America/Los_Angeles|2027-11-07 01:30:00")

status=0
for run in "${runs[@]}"; do
  zone=${run%%|*} start=${run#*|}
  log="$out/$(echo "$zone $start" | tr ' /:' '___').log"
  ok=1
  TZ=$zone LD_PRELOAD=$faketime_lib FAKETIME="@$start" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    ctest --test-dir "$build" --output-on-failure -R "$regex" -E '^e2e\.' "$@" >"$log" 2>&1 || ok=0
  if [ -n "$whole" ]; then
    TZ=$zone PELORIX_TEST_ZONE=$zone PELORIX_TEST_START=$start \
      ctest --test-dir "$build" --output-on-failure -R "^($whole)\$" "$@" >>"$log" 2>&1 || ok=0
  fi
  if [ $ok = 1 ]; then
    echo "ok   $zone $start"
  else
    status=1
    echo "FAIL $zone $start: $(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (\(Failed\|Timeout\|Not Run\|Exception\|[A-Z]*FAULT\)).*/\1/p' "$log" |
      tr '\n' ' ')(see $log)"
  fi
done
exit $status
