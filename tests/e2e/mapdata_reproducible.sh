#!/bin/bash
# mapdata makes the region files of data/ again, byte for byte.
# It needs GMT and the full-resolution GSHHG coast; without them it is skipped.
set -euo pipefail

if ! command -v gmt >/dev/null 2>&1 || [ ! -f /usr/share/gmt-gshhg/binned_GSHHS_f.nc ]; then
  echo "SKIP: gmt or gmt-gshhg-full is not installed, so mapdata cannot make the files here"
  exit 0
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$BIN_DIR/tools/mapdata/mapdata" --out "$out"

status=0
for name in Coast.utm Xyminmax.txt Sensor.utm Sensor.loc Points.loc Fwy.utm Fwylabel.txt \
            Map0.grh Map1.grh Map2.grh Map3.grh Map4.grh Map5.grh Map6.grh Map7.grh Map8.grh Map9.grh \
            brevanor.pcx BREVANOR.INI; do
  if [ ! -f "$out/$name" ]; then
    echo "FAIL: mapdata made no $name"
    status=1
  elif ! cmp -s "$out/$name" "$SRC_DIR/data/$name"; then
    echo "FAIL: $name differs from data/$name"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "PASS: every region file made again byte for byte"
exit "$status"
