#!/usr/bin/env bash
# Marks for every eye: with mark_style = shapes in FWYMAP.CFG the station
# draws each class in a shape and a colour of its own, on the area map, in
# the zoom view and in both legends: every mark that shows whole reads as
# its class from its pixels, in colour, in the pictures converted to grey
# and in the pictures as deuteranopia and protanopia see them.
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

# The four classes' colours on the screen (light green, brown, white, light
# magenta), and the area map's road lines.
CLASS_RGB="55FF55 AA5500 FFFFFF FF55FF"
ROAD_RGB=AAAAAA
SIGHTS="colour grey deuteranopia protanopia"
# Machado, Oliveira and Fernandes (2009), severity 1, on linear RGB.
DEUTERANOPIA="0.367322 0.860646 -0.227968 0.280085 0.672501 0.047413 -0.011820 0.042940 0.968881"
PROTANOPIA="0.152286 1.052583 -0.204868 0.114503 0.786281 0.099216 -0.003882 -0.048116 1.051998"
# seen SIGHT PICTURE: the picture as that eye sees it, PICTURE-SIGHT.png.
seen() {
  local out="${2%.png}-$1.png"
  case $1 in
    colour) cp "$2" "$out" ;;
    grey) convert "$2" -colorspace Gray -depth 8 "$out" ;;
    deuteranopia) convert "$2" -colorspace RGB -color-matrix "$DEUTERANOPIA" -colorspace sRGB -depth 8 "$out" ;;
    protanopia) convert "$2" -colorspace RGB -color-matrix "$PROTANOPIA" -colorspace sRGB -depth 8 "$out" ;;
  esac
}
# The classes' colours (and the roads') as each eye sees them, from a
# swatch that goes through the same conversion as the screenshots.
swatch=$work/swatch.png
convert -size 1x1 $(printf 'xc:#%s ' $CLASS_RGB $ROAD_RGB) +append -depth 8 "$swatch"
declare -A SEEN ROAD
for sight in $SIGHTS; do
  seen $sight "$swatch"
  got=($(pixels "${swatch%.png}-$sight.png" 0 0 1 0 2 0 3 0 4 0))
  SEEN[$sight]="${got[*]:0:4}"
  ROAD[$sight]=${got[4]}
done
[ "${SEEN[colour]}" = "$CLASS_RGB" ] || fail "the swatch reads ${SEEN[colour]}"
# In grey each class stands at least 3 : 1 against black (the WCAG ratio of
# relative luminances) and 32 levels of 255 from the roads and from every
# other class; under each simulation the four classes differ from each
# other and from the black ground (how much, the unit test of the colours
# measures: CIEDE2000).
python3 - "${SEEN[grey]}" "${ROAD[grey]}" "${SEEN[deuteranopia]}" "${SEEN[protanopia]}" <<'PY' || fail "the classes' colours"
import itertools, sys
levels = [int(v[:2], 16) for v in sys.argv[1].split()]
road = int(sys.argv[2][:2], 16)
def luminance(level):
    c = level / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
wrong = []
for k, level in enumerate(levels):
    ratio = (luminance(level) + 0.05) / 0.05
    print("class %d in grey: %d, %.2f : 1 against black, %d from the roads' %d" % (k, level, ratio, abs(level - road), road))
    if ratio < 3 or abs(level - road) < 32:
        wrong.append("class %d in grey" % k)
for j, k in itertools.combinations(range(4), 2):
    if abs(levels[j] - levels[k]) < 32:
        wrong.append("classes %d and %d in grey: %d and %d" % (j, k, levels[j], levels[k]))
for name, text in zip(("deuteranopia", "protanopia"), sys.argv[3:]):
    colours = text.split()
    print("%s: %s" % (name, " ".join(colours)))
    if len(set(colours)) < 4 or "000000" in colours:
        wrong.append(name)
print("\n".join(wrong))
sys.exit(1 if wrong else 0)
PY

# read_shapes SHOT REFERENCE WHERE CELLS...: every mark by its class, in
# every eye's pictures.
read_shapes() {
  local shot=$1 reference=$2 sight
  shift 2
  for sight in $SIGHTS; do
    seen $sight "$shot"
    seen $sight "$reference"
    station_py shapes "$station" "$work/expected.sta" "${shot%.png}-$sight.png" "${reference%.png}-$sight.png" \
      "$(echo ${SEEN[$sight]} | tr ' ' ,)" "$@" || fail "$(basename "$shot") in $sight: shapes"
  done
}
# legend_shapes SHOT X Y0: the legend's four marks at pixel column X, rows
# from Y0 16 apart: a ring, a square, a disc and a cross of reach 2, each
# seen at its centre, the middle of its right edge and a corner, in every
# eye's pictures.
legend_shapes() {
  local shot=$1 x=$2 y=$3 sight got c
  for sight in $SIGHTS; do
    c=(${SEEN[$sight]})
    got=$(pixels "${shot%.png}-$sight.png" $x $y $((x + 2)) $y $((x + 2)) $((y + 2)) \
      $x $((y + 16)) $((x + 2)) $((y + 16)) $((x + 2)) $((y + 18)) \
      $x $((y + 32)) $((x + 2)) $((y + 32)) \
      $x $((y + 48)) $((x + 2)) $((y + 48)) $((x + 2)) $((y + 50)))
    [ "$got" = "000000 ${c[0]} 000000 000000 ${c[1]} ${c[1]} ${c[2]} ${c[2]} ${c[3]} 000000 ${c[3]}" ] ||
      fail "$(basename "$shot") in $sight: the legend's shapes are $got"
  done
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
