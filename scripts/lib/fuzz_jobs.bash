# Sourced by scripts/fuzz.sh and tests/e2e/fuzz_smoke.sh: fuzz targets run
# side by side, as many at a time as asked, each reported as it ends.

# fuzz_target_names SRC: the targets, one per tests/fuzz/*_fuzz.cpp.
fuzz_target_names() {
  local f
  for f in "$1"/tests/fuzz/*_fuzz.cpp; do basename "$f" _fuzz.cpp; done
}

# fuzz_options TARGET SECONDS ARTIFACT_PREFIX: libFuzzer's options, the same
# for every run: the time, 512 MiB, 20 s an input, the final counts, and
# lines up to the longest a reply line may be for the link target.
fuzz_options() {
  echo "-max_total_time=$2 -rss_limit_mb=512 -timeout=20 -print_final_stats=1 -artifact_prefix=$3"
  [ "$1" != serial_lines ] || echo "-max_len=36000"
}

# fuzz_runs LOG: the inputs a run went through, from its final counts.
fuzz_runs() { sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1; }

# run_fuzz_jobs JOBS START REPORT TARGET...: START TARGET starts one target
# in the background; REPORT TARGET PID waits for it and says how it went.
# At most JOBS run at once; the ones still running are in fuzz_pids, for a
# trap to stop (stop_fuzz_jobs).
fuzz_pids=()
run_fuzz_jobs() {
  local jobs=$1 start=$2 report=$3 t entry running=()
  shift 3
  for t in "$@"; do
    "$start" "$t"
    running+=("$t:$!")
    fuzz_pids+=("$!")
    if [ ${#running[@]} -ge "$jobs" ]; then
      "$report" "${running[0]%%:*}" "${running[0]##*:}"
      running=("${running[@]:1}")
    fi
  done
  for entry in "${running[@]}"; do "$report" "${entry%%:*}" "${entry##*:}"; done
}
stop_fuzz_jobs() { [ ${#fuzz_pids[@]} -eq 0 ] || kill "${fuzz_pids[@]}" 2>/dev/null || true; }
