#!/usr/bin/env bash
# The published map as a reader meets it: mapshot publishes a station's area
# map after a fetch with one slow stretch, and headless Chromium opens the
# page from the file system and from a web server (publish_page.py checks).
# Chromium is found on PATH, or given as PELORIX_CHROMIUM.
set -euo pipefail
mapshot="$BIN_DIR/tools/mapshot/mapshot"
chromium=${PELORIX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || { echo "SKIP: no chromium on PATH"; exit 0; }
command -v convert >/dev/null || { echo "SKIP: ImageMagick's convert is not installed"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

station="$work/station"
mkdir "$station" "$work/pub"
cp "$SRC_DIR"/data/{Coast.utm,Xyminmax.txt,Sensor.utm,Fwylabel.txt,Map?.grh} "$station/"
cd "$station"

# Free flow everywhere but detector lines 3 to 8 (of northbound route 2),
# slower than 20 MPH.
detectors=$(tr '\r' '\n' < Sensor.utm | grep -cv '^END' || true)
awk -v n="$detectors" 'BEGIN { for (j = 1; j <= n; j++) printf (j >= 3 && j <= 8 ? "2" : "0"); printf "\r\n" }' \
  > SENSOR.STA
printf '17:30:00 12-22-2026 %-54s\r\n' OK > BREVANOR.MSG
name() { tr -d '\r' < Sensor.utm | sed -n "${1}p" | cut -c1-10 | sed 's/ *$//; s/^ *//'; }

"$mapshot" --publish "$work/pub" || fail "mapshot --publish ended with $?"
for file in map.png states.csv index.html; do
  [ -s "$work/pub/$file" ] || fail "$file was not published"
  [ ! -e "$work/pub/$file.new" ] || fail "$file.new was left beside $file"
done
grep -q "^5,$(name 5),[0-9.]*,-[0-9.]*,2,below 20 MPH,12-22-2026 17:30:00"$'\r'"\$" "$work/pub/states.csv" ||
  fail "states.csv line 5: $(sed -n 6p "$work/pub/states.csv")"

python3 "$SRC_DIR/tests/e2e/publish_page.py" "$chromium" "$work/pub" "$work" \
  "Data of 12-22-2026 17:30:00" \
  "<h3>2 North</h3>" \
  "6 detectors below 20 MPH (stations $(name 3 | cut -c5-) to $(name 8 | cut -c5-))" \
  '<img id="map" src="map.png?1"'
