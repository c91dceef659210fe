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

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$src"/tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$f" _fuzz.cpp)
    targets+=("$name")
  done
fi

cmake -S "$src" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIX_FUZZ=ON -DPELORIX_SANITIZE=ON -DPELORIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

# Lines up to the longest a reply line may be, for the link target.
max_len() { [ "$1" = serial_lines ] && echo "-max_len=36000" || true; }

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
# As many side by side as there are cores (JOBS), each for its seconds.
status=0
report() {
  local t=$1 pid=$2 result runs corpus span
  if wait "$pid"; then result=ok; else result=FOUND; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/findings/$t.log" | tail -n 1)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  span="in ${seconds}s"
  [ "$result" = FOUND ] && span="before the finding"
  printf '%-14s %-5s %12s runs %s, corpus %s\n' "$t" "$result" "${runs:-?}" "$span" "$corpus"
  if [ "$result" = FOUND ]; then
    grep -E 'ERROR|SUMMARY|pelorix fuzz|Test unit written' "$build/findings/$t.log" | head -n 8 | sed 's/^/    /'
  fi
}
running=()
trap 'for entry in "${running[@]}"; do kill "${entry##*:}" 2>/dev/null || true; done; exit 130' INT TERM
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  "$build/tests/fuzz/fuzz_$t" "$build/corpus/$t" "$src/tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -rss_limit_mb=512 -timeout=20 -print_final_stats=1 $(max_len "$t") \
    -artifact_prefix="$build/findings/$t/" >"$build/findings/$t.log" 2>&1 &
  running+=("$t:$!")
  if [ ${#running[@]} -ge "$jobs" ]; then
    report "${running[0]%%:*}" "${running[0]##*:}"
    running=("${running[@]:1}")
  fi
done
for entry in "${running[@]}"; do report "${entry%%:*}" "${entry##*:}"; done
exit $status
