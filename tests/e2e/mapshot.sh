#!/usr/bin/env bash
# mapshot draws a station directory's area map with its detector states into
# a 640 x 480 PNG, and refuses bad station files with a message.
set -euo pipefail
mapshot="$BIN_DIR/tools/mapshot/mapshot"
pngpixel="$BIN_DIR/tests/pngpixel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

station="$work/station"
mkdir "$station"
cp "$SRC_DIR"/data/{Coast.utm,Xyminmax.txt,Sensor.utm,Map?.grh} "$station/"
cd "$station"

# Only detector 1 has a state: an incident.
detectors=$(tr '\r' '\n' < Sensor.utm | grep -cv '^END' || true)
{ printf '3'; head -c $((detectors - 1)) /dev/zero | tr '\0' '-'; printf '\r\n'; } > SENSOR.STA
# Its pixel, from the extent and its line of Sensor.utm.
read -r col row < <(tr '\r' '\n' < Sensor.utm | head -1 | awk -v ext="$(tr '\r\n' '  ' < Xyminmax.txt)" '
  { k = split(ext, e, /[ ,]+/); n = 0; for (i = 1; i <= k; i++) if (e[i] != "") v[++n] = e[i] + 0
    x = substr($0, 16, 6) + 0; y = substr($0, 33, 7) + 0
    c = (x - v[1]) * 639 / (v[2] - v[1]); r = (v[4] - y) * 479 / (v[4] - v[3])
    printf "%d %d\n", int(c + 0.5), int(r + 0.5) }')

"$mapshot" "$work/map.png" || fail "mapshot ended with $?"
got=$("$pngpixel" "$work/map.png" "$col" "$row" 1 478 639 479 640 0 | tr '\n' ' ')
[ "$got" = "FF55FF 0000AA $("$pngpixel" "$work/map.png" 639 479) outside " ] ||
  fail "pixels (detector 1, ocean corner, last, past the width): $got"

expect_refusal() {  # what the message says, then the arguments
  local says=$1; shift
  local status=0
  "$mapshot" "$@" 2> "$work/err" || status=$?
  [ "$status" -ne 0 ] || fail "mapshot $* succeeded without $says"
  grep -qF "$says" "$work/err" || fail "mapshot $*: said '$(cat "$work/err")', not '$says'"
}
expect_refusal "usage: mapshot OUT.png"
expect_refusal "unknown option --bogus" --bogus "$work/x.png"
expect_refusal "$work/no/such/dir/x.png" "$work/no/such/dir/x.png"
mv Map4.grh Map4.keep; printf 'not a strip' > Map4.grh
expect_refusal "Map4.grh is not a picture strip" "$work/x.png"
mv Map4.keep Map4.grh
mv SENSOR.STA SENSOR.KEEP
expect_refusal "Sensor.sta is missing" "$work/x.png"
mv SENSOR.KEEP SENSOR.STA
rm Coast.utm
expect_refusal "Coast.utm is missing" "$work/x.png"
[ ! -e "$work/x.png" ] || fail "a refused map left a picture"
echo "mapshot: ok"
