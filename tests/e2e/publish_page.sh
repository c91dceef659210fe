#!/usr/bin/env bash
# The published map as a reader meets it: mapshot publishes a station's area
# map after a fetch with one slow stretch (the station's region given place
# names by a Sensor.loc of the test's own), and Debian's Chromium, driven by
# puppeteer-core, opens the page from the file system and from a web server
# on loopback, at a desk's size and a phone's, with the accessibility
# checker axe-core; states.geojson is checked as GeoJSON (publish_page.mjs
# checks). The data centre's time of day has no half-day mark, so the
# fetch's own clock tells morning from evening: mapshot runs at times the
# test sets (libfaketime), and the page's reader looks at set times too.
# Chromium is found on PATH, or given as PELORIX_CHROMIUM; with
# PELORIX_SHOTS=DIR the screenshots of both sizes are left in DIR.
set -euo pipefail
mapshot="$BIN_DIR/tools/mapshot/mapshot"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$FAKETIME_LIB" ] || { echo "SKIP: libfaketime is not installed ($FAKETIME_LIB)"; exit 0; }
export TZ=America/Los_Angeles
# The sanitizer runtime would insist on coming before libfaketime.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
chromium=${PELORIX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || { echo "SKIP: no chromium on PATH"; exit 0; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "SKIP: no node and npm"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# puppeteer-core and axe-core at the versions of the lock file, checked
# against its hashes, without install scripts; kept in the build directory.
modules="$BIN_DIR/tests/e2e-browser"
mkdir -p "$modules"
if ! cmp -s "$SRC_DIR/tests/e2e/browser/package-lock.json" "$modules/package-lock.json" ||
   [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  cp "$SRC_DIR/tests/e2e/browser/package.json" "$SRC_DIR/tests/e2e/browser/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline --loglevel=error) ||
    fail "npm ci of the browser test's modules"
fi
cp "$SRC_DIR/tests/e2e/publish_page.mjs" "$modules/"

station="$work/station"
mkdir "$station" "$work/pub"
cp "$SRC_DIR"/data/{Coast.utm,Xyminmax.txt,Sensor.utm,Fwy.utm,Fwylabel.txt,Map?.grh} "$station/"
cd "$station"

# Place names for the region: each detector named after a street, with a
# detector's number as the metadata gives them, its postmile from its
# position.
tr -d '\r' < Sensor.utm | awk '
  BEGIN { split("Alder Birch Cedar Dogwood Elm Fir Gum Hazel Ivy Juniper Kelp Laurel", trees, " ") }
  /^END/ { exit }
  {
    name = substr($0, 1, 10); sub(/ +$/, "", name)
    station = index("123456789ABCDEF", substr(name, 5, 1)) * 100000 + substr(name, 6, 5)
    route = substr(name, 1, 3) + 0; direction = substr(name, 4, 1)
    split(substr($0, 11), xy, " ")
    postmile = (direction == "N" || direction == "S") ? (xy[2] - 3730000) / 1609.344 : (xy[1] - 346000) / 1609.344
    printf "%s\t%d\t%d\t%s\t%.3f\t4\t%s %d\r\n", name, station, route, direction, postmile,
      toupper(trees[(NR - 1) % 12 + 1]), (NR - 1) % 9 + 1
  }
  END { printf "END\r\n" }' > Sensor.loc

# The named points of each road: its two ends and, half-way along, a
# junction with I-405.
tr -d '\r' < Sensor.loc | awk -F '\t' '
  $1 == "END" { exit }
  {
    key = $3 "\t" $4
    if (!(key in low) || $5 < low[key]) { low[key] = $5; lname[key] = $1 }
    if (!(key in high) || $5 > high[key]) { high[key] = $5; hname[key] = $1 }
  }
  END {
    for (key in low) {
      printf "%s\t%.3f\tE\t\t1\t1\t%s\r\n", key, low[key], lname[key]
      printf "%s\t%.3f\tJ\t405\t1\t1\t%s\r\n", key, (low[key] + high[key]) / 2, lname[key]
      printf "%s\t%.3f\tE\t\t1\t1\t%s\r\n", key, high[key], hname[key]
    }
    printf "END\r\n"
  }' > Points.loc

# Free flow everywhere but detector lines 3 to 8 (of northbound route 2),
# slower than 20 MPH.
detectors=$(tr -d '\r' < Sensor.utm | grep -cv '^END' || true)
awk -v n="$detectors" 'BEGIN { for (j = 1; j <= n; j++) printf (j >= 3 && j <= 8 ? "2" : "0"); printf "\r\n" }' \
  > SENSOR.STA
name() { tr -d '\r' < Sensor.utm | sed -n "${1}p" | cut -c1-10 | sed 's/ *$//; s/^ *//'; }
# publish_at "FETCH TIME" DIR: mapshot publishes into DIR, its clock there.
publish_at() {
  LD_PRELOAD=$FAKETIME_LIB FAKETIME="@$1" "$mapshot" --publish "$2" || fail "mapshot --publish at $1 ended with $?"
}

# The data's stamp | the fetch's clock | the data's time as published: the
# half of the day, and the day, nearer the fetch.
while IFS='|' read -r stamp fetched published; do
  printf '%s %-54s\r\n' "$stamp" OK > BREVANOR.MSG
  rm -rf "$work/half"
  mkdir "$work/half"
  publish_at "$fetched" "$work/half"
  grep -q "^5,$(name 5),[0-9.]*,-[0-9.]*,2,below 20 MPH,$published,2,N,ELM 5,[0-9.]*"$'\r'"\$" "$work/half/states.csv" ||
    fail "$stamp fetched at $fetched: states.csv line 5: $(sed -n 6p "$work/half/states.csv")"
done <<'CASES'
05:30:00 12-22-2026|2026-12-22 05:40:00|2026-12-22T05:30:00-08:00
05:30:00 12-22-2026|2026-12-22 17:40:00|2026-12-22T17:30:00-08:00
11:59:30 12-21-2026|2026-12-22 00:00:20|2026-12-21T23:59:30-08:00
12:00:10 12-22-2026|2026-12-21 23:59:40|2026-12-22T00:00:10-08:00
12:15:00 07-15-2026|2026-07-15 12:20:00|2026-07-15T12:15:00-07:00
CASES

printf '05:30:00 12-22-2026 %-54s\r\n' OK > BREVANOR.MSG
publish_at "2026-12-22 17:40:00" "$work/pub"
for file in map.png map.svg states.csv states.csvt states.geojson trips.json slow.html now.json index.html; do
  [ -s "$work/pub/$file" ] || fail "$file was not published"
  [ ! -e "$work/pub/$file.new" ] || fail "$file.new was left beside $file"
done

# The page's own update (publish_page.mjs) publishes again: a minute later,
# all free.
awk -v n="$detectors" 'BEGIN { for (j = 1; j <= n; j++) printf "0"; printf "\r\n" }' > "$work/SENSOR.free"

cd "$modules"
MAPSHOT="$mapshot" STATION="$station" FAKETIME_LIB="$FAKETIME_LIB" node publish_page.mjs "$chromium" "$work/pub" "$work" "$detectors" \
  "SR-2 North, Cedar, Glendale to Hazel, Glendale" "1 slow stretch" "Slow: Cedar, Glendale to Hazel, Glendale"

# A full disk, where the test can make one (as root): a small tmpfs with room
# for one publication and half of another. The next publication runs out of
# space on the way and leaves the last whole set, with no copy beside it.
small="$work/small"
mkdir "$small"
set_bytes=$(cat "$work/pub"/* | wc -c)
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o "size=$((set_bytes * 3 / 2))" tmpfs "$small" 2>/dev/null; then
  trap 'umount "$small" 2>/dev/null || true; rm -rf "$work"' EXIT
  cd "$station"
  publish_at "2026-12-22 17:40:00" "$small"
  sums=$(cd "$small" && md5sum -- *)
  awk -v n="$detectors" 'BEGIN { for (j = 1; j <= n; j++) printf (j % 7 == 0 ? "2" : "0"); printf "\r\n" }' > SENSOR.STA
  printf '05:32:00 12-22-2026 %-54s\r\n' OK > BREVANOR.MSG
  if LD_PRELOAD=$FAKETIME_LIB FAKETIME="@2026-12-22 17:42:00" "$mapshot" --publish "$small" 2> "$work/full.err"; then fail "a publication was written on a full disk"; fi
  grep -q "No space left on device" "$work/full.err" || fail "the full disk was not said: $(cat "$work/full.err")"
  [ "$(cd "$small" && md5sum -- *)" = "$sums" ] || fail "the full disk changed the published set"
  ! ls "$small" | grep -q '\.new$' || fail "copies left on the full disk: $(ls "$small")"
  umount "$small"
  echo "ok   a full disk leaves the last whole set"
else
  echo "note: no small disk to fill here (it needs root); the unit tests fill a file size limit instead"
fi
