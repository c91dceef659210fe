#!/usr/bin/env bash
# mapshot --zoom draws the zoom view that a pick on the area map opens, with
# the map program's own code, on the installed region.
set -euo pipefail
mapshot="$BIN_DIR/tools/mapshot/mapshot"
pngpixel="$BIN_DIR/tests/pngpixel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

station="$work/station"
mkdir "$station"
cp "$SRC_DIR"/data/{Coast.utm,Xyminmax.txt,Sensor.utm,Fwy.utm,Fwylabel.txt,Map?.grh} "$station/"
cd "$station"
detectors=$(tr '\r' '\n' < Sensor.utm | grep -cv '^END' || true)
{ head -c "$detectors" /dev/zero | tr '\0' '0'; printf '\r\n'; } > SENSOR.STA

# Santa Monica bay: the ocean from the bottom-left corner, the green frame,
# the yellow legend box and its green disc, the prompt of mouse operation.
"$mapshot" --zoom 130,300 "$work/bay.png" || fail "mapshot ended with $?"
got=$("$pngpixel" "$work/bay.png" 1 478 0 240 541 400 551 375 | tr '\n' ' ')
[ "$got" = "0000AA 00AA00 FFFF55 00AA00 " ] || fail "bay pixels (sea, frame, legend box, disc): $got"

# Inland (north-east of every coast piece): no blue anywhere.
"$mapshot" --zoom 600,60 "$work/inland.png" || fail "mapshot ended with $?"
got=$("$pngpixel" "$work/inland.png" 1 478 320 240 639 479 | tr '\n' ' ')
case "$got" in *0000AA*) fail "blue inland: $got" ;; esac

expect_refusal() {  # what the message says, then the arguments
  local says=$1; shift
  local status=0
  "$mapshot" "$@" 2> "$work/err" || status=$?
  [ "$status" -ne 0 ] || fail "mapshot $* succeeded without $says"
  grep -qF -e "$says" "$work/err" || fail "mapshot $*: said '$(cat "$work/err")', not '$says'"
}
expect_refusal "--zoom wants X,Y" --zoom 640,10 "$work/x.png"
expect_refusal "--zoom wants X,Y" --zoom 10 "$work/x.png"
expect_refusal "usage: mapshot OUT.png" --zoom
rm Fwy.utm
expect_refusal "Fwy.utm is missing" --zoom 320,240 "$work/x.png"
[ ! -e "$work/x.png" ] || fail "a refused view left a picture"
echo "mapshot_zoom: ok"
