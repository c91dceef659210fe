#!/usr/bin/env bash
# Freeway Status worked with the keyboard (byte 36 of BREVANOR.INI "N"):
# the point marker at row 13, column 40, moved by the arrow keys (and "H")
# without harm to the map; F10 zooms at the marker, keys other than Esc do
# nothing there, and Esc goes back without a fetch; Enter fetches again;
# Esc leaves for the menu; closing the window ends the station.
. "$SRC_DIR/tests/e2e/station.bash"

settings N
write_speeds 0
start_station --speeds "$work/speeds.txt"
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
wait_fetch area-map "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
check_marks "$work/expected.sta" "$work/area-map.png" "$work/area-map-fetching.png" area \
  $AFTER_PLOT_CELLS $KEYBOARD_PROMPT_CELLS

# The marker moves a cell a key; where it was, the map is as before.
box_13_43=$(marker_box "$work/area-map.png" 13 43)
key Right
key Right
key Right
wait_texts marker-right "13|43|<15>"
[ "$(text_at "$work/marker-right.png" 13 40 1)" != "<15>" ] || fail "the marker is still at column 40"
key shift+h
wait_texts marker-up "12|43|<15>"
key Down
key Left
key Left
key Left
wait_texts marker-back "13|40|<15>"
[ "$(marker_box "$work/marker-back.png" 13 43)" = "$box_13_43" ] ||
  fail "the map around row 13, column 43 is not as it was before the marker passed"

# F10 zooms at the marker: pixel 320, 208.
cp "$station/HALVIDOR.LOG" "$work/log-before-zoom"
key F10
wait_texts zoom "26|2|Esc to Exit to Area Map"
expect_zoom_view "$work/zoom.png" 320,208 "26|2|Esc to Exit to Area Map"
key Return
key F10
key Up
sleep 0.3
shot "$work/zoom-keys.png"
expect_texts "$work/zoom-keys.png" "2|40|Brevanor Ostrel Freeway Status Map" "26|2|Esc to Exit to Area Map"
key Escape
expect_back_on_map area-map-back "$work/log-before-zoom" "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
check_marks "$work/expected.sta" "$work/area-map-back.png" "$work/area-map-fetching.png" area \
  $AFTER_PLOT_CELLS $KEYBOARD_PROMPT_CELLS

# Enter fetches again, with the data centre's new states.
wait_minute_after "$last_update"
write_speeds 1
key Return
wait_fetch refresh "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
check_marks "$work/expected.sta" "$work/refresh.png" "$work/refresh-fetching.png" area \
  $AFTER_PLOT_CELLS $KEYBOARD_PROMPT_CELLS

key Escape
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
close_window
expect_station_end
echo "station by the keyboard: ok"
