#!/usr/bin/env bash
# history-pictures.sh [BUILD_DIR] [OUT_DIR]: the README's time-space picture
# made again from a build (default build/): the month of October 2025 of the
# district's I-5 stations (tools/pemsconvert/d07-2025-10) imported into a
# scratch station, I-5 North on Tuesday 28 October drawn by fwymap-history,
# and `usual` at 17:30 against it. Written into OUT_DIR (default docs/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$(mkdir -p "${2:-$top/docs}" && cd "${2:-$top/docs}" && pwd)
command="$build/fwymap/fwymap-history"
[ -x "$command" ] || { echo "history-pictures: no fwymap/fwymap-history in $build (build it first)" >&2; exit 1; }
station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT
cp "$top/data/Sensor.utm" "$top/data/Sensor.loc" "$station/"
"$command" --station "$station" import-pems "$top"/tools/pemsconvert/d07-2025-10/*.txt.gz >/dev/null
"$command" --station "$station" plot --route 5 --dir N --day 2025-10-28 "$out/history-i5-north.png"
"$command" --station "$station" usual --route 5 --dir N --at 17:30 --day 2025-10-28 > "$out/history-i5-north-usual.csv"
echo "history-pictures: $out/history-i5-north.png, $out/history-i5-north-usual.csv"
