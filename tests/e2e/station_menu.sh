#!/usr/bin/env bash
# The station's menu cell by cell: the blue form, the four white buttons
# with their captions and the focus on "Freeway Status", the logo, the
# banner and the prompt in their colours; then Exit ends the station:
# fwymap is gone and the simulator is stopped.
. "$SRC_DIR/tests/e2e/station.bash"

start_station
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
menu="$work/menu.png"

# The background of every cell of the 80 x 25 form (its top-left pixel,
# blank in every glyph the menu shows), rows and columns from 0.
python3 - "$PNGPIXEL" "$menu" <<'PY' || fail "menu cell colours"
import subprocess, sys
blue, white, magenta = "0000AA", "FFFFFF", "FF55FF"
areas = [  # top, left, height, width, background
    (7, 51, 3, 17, white), (11, 51, 3, 17, white), (15, 51, 3, 17, white), (19, 51, 3, 17, white),
    (2, 10, 11, 25, white), (15, 9, 1, 27, magenta), (0, 44, 4, 30, magenta)]
def expected(row, column):
    for top, left, height, width, colour in areas:
        if top <= row < top + height and left <= column < left + width:
            return colour
    return blue
points = [(r, c) for r in range(25) for c in range(80)]
args = [str(v) for r, c in points for v in (c * 8, r * 16)]
got = subprocess.run([sys.argv[1], sys.argv[2]] + args, check=True, capture_output=True, text=True).stdout.split()
wrong = ["row %d column %d: %s, wanted %s" % (r, c, g, expected(r, c))
         for (r, c), g in zip(points, got) if g != expected(r, c)]
print("\n".join(wrong[:20]))
sys.exit(1 if wrong else 0)
PY

# Captions: black on white, the focus marks beside "Freeway Status"; the
# buttons' other rows blank. The prompt and the banner are black on light
# magenta, the maker's name in the logo blue on white. text_at counts rows
# and columns from 1: form row R is text row R + 1.
on_white="000000|FFFFFF"
on_magenta="000000|FF55FF"
blank="                 "
expect_texts "$menu" "9|52|<16>Freeway Status <17>|$on_white" "13|52| Bus and Transit |$on_white" \
  "17|52|   Carpooling    |$on_white" "21|52|      Exit       |$on_white" \
  "8|52|$blank|$on_white" "10|52|$blank|$on_white" "12|52|$blank|$on_white" "14|52|$blank|$on_white" \
  "16|52|$blank|$on_white" "18|52|$blank|$on_white" "20|52|$blank|$on_white" "22|52|$blank|$on_white" \
  "16|10| Please Select Your Choice |$on_magenta" \
  "1|45|  ==========================  |$on_magenta" "2|45|        P E L O R I X         |$on_magenta" \
  "3|45|      V E R S I O N  1.0      |$on_magenta" "4|45|  ==========================  |$on_magenta" \
  "12|11|    B R E V A N O R      |0000AA|FFFFFF"

# Exit (the last button, reached with Shift+Tab) ends the station.
key shift+Tab
wait_screen focus-exit "$MENU_POINTS $(mark_points 19) $(mark_points 7)" "$MENU_COLOURS 000000 FFFFFF"
key Return
expect_station_end
echo "station menu and exit: ok"
