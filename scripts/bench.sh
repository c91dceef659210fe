#!/usr/bin/env bash
# Runs every benchmark of the station and prints one table: the drawing
# beside the frame clear and beside cairo, the idle waits, the fetch, the
# latencies and the memory, with the machine it ran on. The drawing is
# Google Benchmark inside a process (median of five runs); the rest are the
# real programs in real time: the fetch program against the modem
# simulator, then fwymap in a window under Xvfb. About three minutes, most
# of it the fetches on the simulated 2400 bps line.
#
#   BUILD_DIR=DIR   build directory (default: build), configured RelWithDebInfo
#                   as the station is built to run
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
for tool in Xvfb xdotool strace /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench.sh needs $tool" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target area_map_bench zoom_view_bench cairo_bench memory_bench history_bench \
  fwymap halvidor modemsim picem >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for bench in area_map_bench zoom_view_bench cairo_bench memory_bench; do
  "$build/bench/$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$bench.json" --benchmark_out_format=json >/dev/null
done
python3 bench/station_bench.py --bin-dir "$build" --src-dir . > "$out/station.json"
python3 bench/table.py "$out"
# The history's figures, in a table of their own (bench/results.md says which).
echo
"$build/bench/history_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_median|^Benchmark'
