#!/usr/bin/env bash
# Freeway Status worked with the keyboard (byte 36 of BREVANOR.INI "N"):
# the point marker at row 13, column 40, moved by the arrow keys (and "H")
# without harm to the map; F10 zooms at the marker, keys other than Esc do
# nothing there, and Esc goes back without a fetch; Enter fetches again;
# the keypad's arrows move the marker too; after Enter nothing of the
# marker is left; a busy data centre's prompt replaces the keyboard prompt
# cell by cell; an old message redraws the map with the time of the last
# update; Esc leaves for the menu; closing the window ends the station.
. "$SRC_DIR/tests/e2e/station.bash"

settings N
write_speeds 0
# The calls take the scenarios in turn: two answers, busy, an old message.
start_station --speeds "$work/speeds.txt" --scenario normal --scenario normal --scenario busy \
  --scenario stale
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

# The keypad's arrows (NumLock off) move the marker as the arrow keys do;
# with the marker away, the map under its starting cell shows.
key KP_Right
key KP_Right
key KP_Right
wait_texts keypad-right "13|43|<15>"
box_13_40=$(marker_box "$work/keypad-right.png" 13 40)
key KP_Up
wait_texts keypad-up "12|43|<15>"
key KP_Down
key KP_Left
key KP_Left
key KP_Left
wait_texts keypad-back "13|40|<15>"

# Enter: the marker goes and leaves nothing of itself; the data centre is
# busy, and the prompt replaces the keyboard prompt cell by cell.
key Return
wait_texts busy-fetching "10|2|PLEASE WAIT" "11|2|  DIALING"
[ "$(marker_box "$work/busy-fetching.png" 13 40)" = "$box_13_40" ] ||
  fail "busy-fetching: the marker left something at row 13, column 40"
wait_texts busy "10|2|              " "11|2|BUSY        " "4|55|Last Update: $last_update" \
  "26|2|Press Enter to Refresh       " "27|2|      Esc to Exit                " \
  "28|2|$(printf '%25s' '')"
expect_clock "$work/busy.png"

# Again: an old message ("Data Expired"); the map is drawn again without
# marks, and keeps the time of the last update and the running clock.
key Return
wait_texts expired-fetching "10|2|PLEASE WAIT" "11|2|  DIALING"
wait_texts expired "10|2|              " "11|2|Data Expired " "26|2|Press Enter to Refresh" \
  "27|8|Esc to Exit" "4|55|Last Update: $last_update" "5|55|Current Time: "
expect_clock "$work/expired.png"
tr '0123' '----' < "$work/expected.sta" > "$work/none.sta"
check_marks "$work/none.sta" "$work/expired.png" "$work/area-map-fetching.png" area \
  $AFTER_PLOT_CELLS 26,2,22 27,8,11

key Escape
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
close_window
expect_station_end
echo "station by the keyboard: ok"
