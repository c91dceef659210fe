#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for the given seconds each, as
# many side by side as there are cores (JOBS), with AddressSanitizer and
# UndefinedBehaviorSanitizer and a memory limit of 512 MiB:
#
#   scripts/fuzz.sh 600                  every target for ten minutes
#   scripts/fuzz.sh 60 serial_lines ini  two of them for a minute
#
# Builds build-fuzz/ with clang (BUILD_DIR= to use another). New inputs go
# to build-fuzz/corpus/<target>/ (the seeds in tests/fuzz/corpus/ are only
# read), findings to build-fuzz/findings/<target>/. Prints the runs of each
# target; the exit status is 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
seconds=${1:-600}
shift || true
build=${BUILD_DIR:-$src/build-fuzz}
jobs=${JOBS:-$(nproc)}

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is not installed (Debian: clang)" >&2; exit 2; }

. "$src/scripts/lib/fuzz_jobs.bash"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_target_names "$src")

cmake -S "$src" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIX_FUZZ=ON -DPELORIX_SANITIZE=ON -DPELORIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
status=0
start() {
  mkdir -p "$build/corpus/$1" "$build/findings/$1"
  # shellcheck disable=SC2046 # the options are words
  "$build/tests/fuzz/fuzz_$1" "$build/corpus/$1" "$src/tests/fuzz/corpus/$1" \
    $(fuzz_options "$1" "$seconds" "$build/findings/$1/") >"$build/findings/$1.log" 2>&1 &
}
report() {
  local t=$1 pid=$2 result runs corpus span
  if wait "$pid"; then result=ok; else result=FOUND; status=1; fi
  runs=$(fuzz_runs "$build/findings/$t.log")
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  span="in ${seconds}s"
  [ "$result" = FOUND ] && span="before the finding"
  printf '%-14s %-5s %12s runs %s, corpus %s\n' "$t" "$result" "${runs:-?}" "$span" "$corpus"
  if [ "$result" = FOUND ]; then
    grep -E 'ERROR|SUMMARY|pelorix fuzz|Test unit written' "$build/findings/$t.log" | head -n 8 | sed 's/^/    /'
  fi
}
trap 'stop_fuzz_jobs; exit 130' INT TERM
run_fuzz_jobs "$jobs" start report "${targets[@]}"
exit $status
