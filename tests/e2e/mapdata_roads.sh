#!/bin/bash
# mapdata --roads draws a route along the road file's lines, also one
# without stations, and keeps the detectors; --no-roads draws the stations'
# lines alone; a file it cannot read stops it.
# Like the reproducibility test it needs GMT and the full GSHHG coast.
set -euo pipefail

if ! command -v gmt >/dev/null 2>&1 || [ ! -f /usr/share/gmt-gshhg/binned_GSHHS_f.nc ]; then
  echo "SKIP: gmt or gmt-gshhg-full is not installed, so mapdata cannot make the files here"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The Terminal Island Freeway, which has no stations, as two carriageways.
cat > "$work/roads.geojson" <<'JSON'
{"type": "FeatureCollection", "features": [
 {"type": "Feature", "properties": {"ref": "CA 103"},
  "geometry": {"type": "LineString", "coordinates": [[-118.2225, 33.7700], [-118.2224, 33.7900], [-118.2205, 33.8050]]}},
 {"type": "Feature", "properties": {"ref": "CA 103"},
  "geometry": {"type": "LineString", "coordinates": [[-118.2202, 33.8050], [-118.2221, 33.7900], [-118.2222, 33.7700]]}},
 {"type": "Feature", "properties": {"ref": null, "name": "a ramp"},
  "geometry": {"type": "LineString", "coordinates": [[-118.25, 33.78], [-118.24, 33.78]]}}
]}
JSON

"$BIN_DIR/tools/mapdata/mapdata" --out "$work/out" --roads "$work/roads.geojson" > "$work/said"
grep -q "^road lines 2: " "$work/said" || fail "mapdata did not say how the road lines fit: $(cat "$work/said")"
cmp -s "$work/out/Sensor.utm" "$SRC_DIR/data/Sensor.utm" || fail "the detectors changed"
cmp -s "$work/out/Sensor.loc" "$SRC_DIR/data/Sensor.loc" || fail "the place file changed"
groups=$(tr -d '\r' < "$work/out/Fwy.utm" | awk 'NR % 4 == 1 && $0 == "103"' | wc -l)
[ "$groups" -ge 1 ] && [ "$groups" -le 3 ] || fail "route 103 has $groups segments, wanted one line between the carriageways"
grep -q '"103"' "$work/out/Fwylabel.txt" || fail "no freeway number 103"
cmp -s "$work/out/Fwy.utm" "$SRC_DIR/data/Fwy.utm" && fail "the kept road lines were drawn, not the file's"

# Without road lines every route is drawn between its stations, and a
# freeway without stations not at all.
"$BIN_DIR/tools/mapdata/mapdata" --out "$work/stations" --no-roads > "$work/said"
grep -q "^road lines" "$work/said" && fail "road lines were read with --no-roads"
cmp -s "$work/stations/Sensor.utm" "$SRC_DIR/data/Sensor.utm" || fail "the detectors changed without roads"
tr -d '\r' < "$work/stations/Fwy.utm" | awk 'NR % 4 == 1 && $0 == "103"' | grep -q . && fail "route 103 drawn without roads"
tr -d '\r' < "$work/stations/Fwy.utm" | awk 'NR % 4 == 1 && $0 == "405"' | grep -q . || fail "no route 405 without roads"

if "$BIN_DIR/tools/mapdata/mapdata" --out "$work/bad" --roads "$work/none.shp" 2> "$work/error"; then
  fail "a missing road file was taken"
fi
grep -q "cannot read .*none.shp" "$work/error" || fail "no message for a missing road file: $(cat "$work/error")"
echo "PASS: mapdata --roads draws route 103 from a GeoJSON file and keeps the detectors; --no-roads draws none"
