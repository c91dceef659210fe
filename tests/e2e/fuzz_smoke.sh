#!/bin/bash
# Every fuzz target for a few seconds on its seed corpus and what it finds
# from there: no crash, no leak, no memory past 512 MiB. Configures and
# builds a fuzz build of its own with clang (fuzz-smoke/ in the build
# directory); the sanitized build's test command runs it, the plain one
# skips it (the targets carry the sanitizers themselves).
set -euo pipefail
if [ "${SANITIZED:-0}" != 1 ]; then
  echo "SKIP: the fuzz smoke runs with the sanitized build's tests"
  exit 0
fi
command -v clang++ >/dev/null || { echo "SKIP: clang is not installed (Debian: clang)"; exit 0; }
runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
[ -f "$runtime" ] || runtime=$(find /usr/lib/llvm-*/lib/clang -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null | head -n 1)
[ -n "$runtime" ] && [ -f "$runtime" ] || { echo "SKIP: libFuzzer is not installed (Debian: libclang-rt-dev)"; exit 0; }

seconds=${FUZZ_SMOKE_SECONDS:-4}
jobs=$(nproc)
build="$BIN_DIR/fuzz-smoke"
cmake -S "$SRC_DIR" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIX_FUZZ=ON -DPELORIX_SANITIZE=ON -DPELORIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets >/dev/null

. "$SRC_DIR/scripts/lib/fuzz_jobs.bash"
work=$(mktemp -d)
trap 'stop_fuzz_jobs; rm -rf "$work"' EXIT
mapfile -t targets < <(fuzz_target_names "$SRC_DIR")
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
status=0
start() {
  mkdir -p "$work/$1.corpus"
  # shellcheck disable=SC2046 # the options are words
  "$build/tests/fuzz/fuzz_$1" "$work/$1.corpus" "$SRC_DIR/tests/fuzz/corpus/$1" \
    $(fuzz_options "$1" "$seconds" "$work/$1-") >"$work/$1.log" 2>&1 &
}
report() {
  local t=$1 pid=$2 runs
  if wait "$pid"; then
    runs=$(fuzz_runs "$work/$t.log")
    echo "ok   $t: ${runs:-?} runs"
  else
    status=1
    echo "FAIL $t:"
    grep -E 'ERROR|SUMMARY|pelorix fuzz|Test unit written' "$work/$t.log" | head -n 8 | sed 's/^/    /'
  fi
}
# As many side by side as there are cores; each gets its seconds.
run_fuzz_jobs "$jobs" start report "${targets[@]}"
[ "$status" = 0 ] && echo "fuzz smoke: ok"
exit $status
