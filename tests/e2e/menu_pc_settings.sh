#!/usr/bin/env bash
# Freeway Status with the PC settings of fwymap(1): mouse operation chosen
# (byte 36 "Y") but no mouse driver (PELORIX_MOUSE=0) works the map and the
# zoom view by the keyboard; an adapter without graphics
# (PELORIX_ADAPTER=text) ends the program with "No graphic mode found"; an
# EGA and a CGA adapter draw the map in 640 x 350 and 320 x 200, where the
# keyboard marker moves in cells of that mode and leaves the map as it was.
# A stand-in fetch program answers at once.
. "$SRC_DIR/tests/e2e/menu_station.bash"
instant_fetch

# The menu after a start with these settings.
start_with() {
  start_app "$@"
  wait_screen "menu-$1" "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
}
# Exit on the menu; the program ends with 0 and its window server with it.
exit_from_menu() {
  key shift+Tab
  key Return
  wait_app_end
  [ "$app_status" = 0 ] || fail "$1: exit code $app_status"
  stop_xvfb
}

KEYBOARD_WAIT=("26|2|Enter to Refresh, Esc to exit" "27|2|Use arrow keys to move to a point"
               "28|2|    and press F10 to zoom" "13|40|<15>")

mouse_field Y
start_with PELORIX_MOUSE=0
key Return
wait_texts no-driver "${KEYBOARD_WAIT[@]}"
key F10
wait_texts no-driver-zoom "26|2|Esc to Exit to Area Map"
key Escape
wait_texts no-driver-back "${KEYBOARD_WAIT[@]}"
key Escape
wait_screen no-driver-menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
exit_from_menu no-driver

start_with PELORIX_ADAPTER=text
key Return
wait_texts no-graphics "1|1|No graphic mode found|AAAAAA|000000"
wait_app_end
[ "$app_status" = 1 ] || fail "no graphics: exit code $app_status"
stop_xvfb

# row_pixels SHOT ROW CELL WIDTH: the pixels of text row ROW and the pixel
# row below it, columns 296 to 360 (or the screen's edge), one line.
row_pixels() {
  local y x points=""
  for ((y = ($2 - 1) * $3; y <= $2 * $3; y++)); do
    for ((x = 296; x <= 360 && x < $4; x++)); do points="$points $x $y"; done
  done
  pixels "$1" $points
}

mouse_field N
for case in "ega 640 350 14 Right Left" "cga 320 200 8 Left Right"; do
  read -r adapter width height cell away back <<<"$case"
  start_with "PELORIX_ADAPTER=$adapter"
  key Return
  # The map in the adapter's mode, the marker at its starting cell.
  wait_texts "$adapter-map" "13|40|<15>"
  got=$(pixels "$work/$adapter-map.png" $((width - 1)) $((height - 1)) "$width" 0 0 "$height")
  case $got in *" outside outside") ;; *) fail "$adapter-map: not $width x $height ($got)" ;; esac
  before=$(row_pixels "$work/$adapter-map.png" 13 "$cell" "$width")
  # Three cells away and back (the 40-column mode starts in its last column).
  for key_name in $away $away $away; do key "$key_name"; done
  wait_texts "$adapter-away" "13|$([ "$away" = Right ] && echo 43 || echo 37)|<15>"
  for key_name in $back $back $back; do key "$key_name"; done
  wait_texts "$adapter-back" "13|40|<15>"
  [ "$(row_pixels "$work/$adapter-back.png" 13 "$cell" "$width")" = "$before" ] ||
    fail "$adapter-back: the marker left the map around row 13 changed"
  # Enter: the marker goes, and the next plot puts it back where it began.
  key Return
  wait_texts "$adapter-refresh" "13|40|<15>"
  [ "$(row_pixels "$work/$adapter-refresh.png" 13 "$cell" "$width")" = "$before" ] ||
    fail "$adapter-refresh: the map around row 13 changed"
  key Escape
  wait_screen "$adapter-menu" "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
  exit_from_menu "$adapter"
done
echo "PC settings: ok"
