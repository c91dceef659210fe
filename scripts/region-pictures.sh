#!/usr/bin/env bash
# region-pictures.sh [BUILD_DIR]: makes the region's pictures again from the
# files in data/ and a build (default: build/): data/region.png, the zoom
# views of the README (docs/zoom-*.png) and, through the tour under Xvfb,
# docs/area-map.png and docs/zoom.png. NO_TOUR=1 leaves the tour's two out.
# Every detector is drawn in the "(20-35) MPH" class, so each shows yellow.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
mapshot=$build/tools/mapshot/mapshot
[ -x "$mapshot" ] || { echo "region-pictures: no $mapshot; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
station=$work/station
"$top/scripts/make-station.sh" "$station" "$top/data" >/dev/null
n=$(grep -vc '^END' "$station/Sensor.utm")
python3 -c 'import sys; sys.stdout.write("1" * int(sys.argv[1]) + " 12-22-2026 11:30:00AM\r\n")' "$n" \
  > "$station/SENSOR.STA"

shot() { (cd "$station" && "$mapshot" "$@"); }
shot "$top/data/region.png"
# name, then the area map pixel the zoom view is centred on.
while read -r name x y; do
  shot --zoom "$x,$y" "$top/docs/zoom-$name.png"
done <<'VIEWS'
downtown 285 198
pasadena 345 122
east-la 307 211
harbour 284 430
VIEWS
echo "== data/region.png and docs/zoom-*.png made again"

if [ "${NO_TOUR:-0}" != 1 ]; then
  STATION_SHOTS=$work/shots ctest --test-dir "$build" -R '^e2e\.station_tour$' --output-on-failure >/dev/null
  cp "$work/shots/tour-area-map.png" "$top/docs/area-map.png"
  cp "$work/shots/tour-zoom.png" "$top/docs/zoom.png"
  echo "== docs/area-map.png and docs/zoom.png made again by the tour"
fi
