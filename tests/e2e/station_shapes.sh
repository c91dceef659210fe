#!/usr/bin/env bash
# Marks for every eye: with mark_style = shapes in FWYMAP.CFG the station
# draws each class in a shape of its own, on the area map, in the zoom
# view and in both legends: every mark that shows whole reads as its class
# from its pixels, and again from the pictures converted to grey, where
# only the shapes tell the classes apart.
. "$SRC_DIR/tests/e2e/station.bash"
command -v convert >/dev/null || { echo "SKIP: ImageMagick's convert is not installed"; exit 0; }

settings N
# Runs of six detectors of one class each, the classes in turn, so that a
# zoom view anywhere holds them all (the speeds file as write_speeds makes it).
awk 'BEGIN { split("60 0|28 0|10 0|10 1|- 0", speed, "|") }
     /^END/ { exit }
     { k = int((NR - 1) / 6) % 5; print NR, speed[k + 1] > "'"$work/speeds.txt"'"; printf "%s", substr("0123-", k + 1, 1) }' \
  "$station/Sensor.utm" > "$work/expected.sta"
printf 'mark_style = shapes\r\n' > "$station/FWYMAP.CFG"
grey() { convert "$1" -colorspace Gray "${1%.png}-grey.png"; }

# read_shapes SHOT REFERENCE WHERE CELLS...: in colour and in grey.
read_shapes() {
  local shot=$1 reference=$2
  shift 2
  station_py shapes "$station" "$work/expected.sta" "$shot" "$reference" "$@" || fail "$(basename "$shot"): shapes"
  grey "$shot"
  grey "$reference"
  station_py grey-shapes "$station" "$work/expected.sta" "${shot%.png}-grey.png" "${reference%.png}-grey.png" "$@" ||
    fail "$(basename "$shot") in grey: shapes"
}
# legend_shapes SHOT X Y0: the legend's four marks at pixel column X, rows
# from Y0 16 apart: a ring, a square, a disc and a cross of reach 2, each
# seen at its centre, the middle of its right edge and a corner.
legend_shapes() {
  local shot=$1 x=$2 y=$3 got
  got=$(pixels "$shot" $x $y $((x + 2)) $y $((x + 2)) $((y + 2)) \
    $x $((y + 16)) $((x + 2)) $((y + 16)) $((x + 2)) $((y + 18)) \
    $x $((y + 32)) $((x + 2)) $((y + 32)) \
    $x $((y + 48)) $((x + 2)) $((y + 48)) $((x + 2)) $((y + 50)))
  [ "$got" = "000000 00AA00 000000 000000 FFFF55 FFFF55 AA0000 AA0000 FF55FF 000000 FF55FF" ] ||
    fail "$(basename "$shot"): the legend's shapes are $got"
}

start_station --speeds "$work/speeds.txt"
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
wait_fetch area "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
read_shapes "$work/area.png" "$work/area-fetching.png" area $AFTER_PLOT_CELLS $KEYBOARD_PROMPT_CELLS
legend_shapes "$work/area.png" 40 327

key F10
wait_texts zoom "26|2|Esc to Exit to Area Map"
# The same zoom view without marks, drawn by mapshot from a copy of the
# station whose detectors have no data.
bare="$work/bare"
mkdir "$bare"
cp "$station"/{Coast.utm,Xyminmax.txt,Sensor.utm,Fwy.utm,Fwylabel.txt,Map?.grh,FWYMAP.CFG} "$bare/"
tr '0123' '----' < "$work/expected.sta" > "$bare/SENSOR.STA"
(cd "$bare" && "$BIN_DIR/tools/mapshot/mapshot" --zoom 320,208 "$work/zoom-bare.png") || fail "mapshot of the bare zoom view"
read_shapes "$work/zoom.png" "$work/zoom-bare.png" zoom:320,208 $ZOOM_CELLS
legend_shapes "$work/zoom.png" 551 375

key Escape
wait_texts back "${KEYBOARD_PROMPTS[@]}"
key Escape
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key shift+Tab
key Return
expect_station_end
echo "station in the shapes style: ok"
