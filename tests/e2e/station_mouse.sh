#!/usr/bin/env bash
# Freeway Status worked with the mouse, against the simulator giving a known
# set of detector states: every detector's mark in its class colour at its
# place; the left button zooms at the pointer and the right button goes
# back without a fetch; a key fetches again, with new states and a new
# time, and clicks during that fetch do nothing; the right button leaves
# for the menu, and Exit ends the station. Clicks are taps (HAND, see
# menu_station.bash; station_mouse_held.sh holds them).
. "$SRC_DIR/tests/e2e/station.bash"

settings Y
write_speeds 0
start_station --speeds "$work/speeds.txt"
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
wait_fetch area-map "${MOUSE_PROMPTS[@]}"
# The date line of the day the map was drawn: near midnight, the day before
# the station's time now.
now=$(station_time %s)
station_py texts "$work/area-map.png" "3|55|$(date -d "@$now" '+%a  %b  %-d,  %Y')" >/dev/null ||
  expect_texts "$work/area-map.png" "3|55|$(date -d "@$((now - 600))" '+%a  %b  %-d,  %Y')"
# Before the plot the map was drawn without marks: detectors without data stay so.
check_marks "$work/expected.sta" "$work/area-map.png" "$work/area-map-fetching.png" area \
  $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS

# The left button zooms at the pointer: the box around pixel 200, 300.
cp "$station/HALVIDOR.LOG" "$work/log-before-zoom"
press 1 200 300
wait_texts zoom "27|2|Press Right Mouse for area wide map" "2|5|N" "3|5|<24>"
expect_zoom_view "$work/zoom.png" 200,300 "27|2|Press Right Mouse for area wide map"
# The left button does nothing here.
press 1 400 200
sleep 0.3
shot "$work/zoom-left.png"
expect_texts "$work/zoom-left.png" "2|40|Brevanor Ostrel Freeway Status Map" \
  "27|2|Press Right Mouse for area wide map"

# The right button goes back to the area map. Pressed and let go at once:
# the area map samples the button when it has drawn itself again.
xdotool mousemove --window "$window" 400 200 click 3
expect_back_on_map area-map-back "$work/log-before-zoom" "${MOUSE_PROMPTS[@]}"
check_marks "$work/expected.sta" "$work/area-map-back.png" "$work/area-map-fetching.png" area \
  $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS

# Any key fetches again; the data centre now has other states. Clicks made
# during the fetch, while nothing looks at the buttons, do nothing after it:
# neither a zoom (left) nor leaving the map (right).
wait_minute_after "$last_update"
write_speeds 1
during_fetch() { press 1 200 300; press 3 320 240; }
key space
wait_fetch refresh "${MOUSE_PROMPTS[@]}"
unset -f during_fetch
sleep 0.5
shot "$work/refresh-later.png"
expect_texts "$work/refresh-later.png" "4|55|Last Update: $last_update" "${MOUSE_PROMPTS[@]}"
# Marks of the first plot stay where a detector now has no data.
check_marks "$work/expected.sta" "$work/refresh.png" "$work/refresh-fetching.png" area \
  $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS

press 3 320 240
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
click_cell 20 58  # Exit
expect_station_end
echo "station by the mouse: ok"
