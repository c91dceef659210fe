#!/usr/bin/env bash
# region-pictures.sh [BUILD_DIR]: makes the region's pictures again from the
# files in data/ and a build (default: build/): data/region.png (every
# detector in the "(20-35) MPH" class, so each shows yellow), the zoom views
# of docs/region.md (docs/zoom-*.png, the simulator's traffic model in the
# evening peak, fetched once) and, through the tour under Xvfb,
# docs/area-map.png and docs/zoom.png. NO_TOUR=1 leaves the tour's two out.
. "$(dirname "$0")/lib/pictures.bash"
ensure_packages faketime
need_built region-pictures tools/mapshot/mapshot tools/modemsim/modemsim halvidor/halvidor
when="2026-12-23 16:58:00"

work=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
station=$work/station
"$top/scripts/make-station.sh" "$station" "$top/data" >/dev/null
shot() { (cd "$station" && faketime "$when" "$build/tools/mapshot/mapshot" "$@"); }

n=$(grep -vc '^END' "$station/Sensor.utm")
python3 -c 'import sys; sys.stdout.write("1" * int(sys.argv[1]) + " 12-23-2026 04:58:00PM\r\n")' "$n" \
  > "$station/SENSOR.STA"
shot "$top/data/region.png"

# One fetch from the simulator for the zoom views.
rm -f "$station/SENSOR.STA"
(cd "$station" && exec faketime "$when" "$build/tools/modemsim/modemsim" -q </dev/null) &
wrapper=$!
for _ in $(seq 100); do [ -e "$station/COM1" ] && break; sleep 0.05; done
sim=$(pgrep -P "$wrapper" || echo "$wrapper")
(cd "$station" && faketime "$when" "$build/halvidor/halvidor")
kill "$sim" 2>/dev/null || true
wait "$wrapper" 2>/dev/null || true
sim=""
grep -q " OK " "$station/BREVANOR.MSG" || { echo "region-pictures: the fetch failed:" >&2; cat "$station/BREVANOR.MSG" >&2; exit 1; }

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
