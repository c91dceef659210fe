#!/usr/bin/env bash
# fwymap in a real window: "Bus and Transit" by the keyboard and
# "Carpooling" by the mouse show their notices; a letter, a function key and
# Esc end them; closing the window ends the program without the second
# start-up picture.
. "$SRC_DIR/tests/e2e/menu_station.bash"

# A notice: red on blue behind its first line (row 11, column 20 from 1),
# black around it, 400 rows.
NOTICE_POINTS="152 160 0 0 409 113 0 450"
NOTICE_COLOURS="0000AA 000000 000000 outside"

start_app
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"

key Tab
key Return
wait_screen bus-notice "$NOTICE_POINTS" "$NOTICE_COLOURS"
key q
wait_screen menu-after-bus "$MENU_POINTS $(mark_points 11)" "$MENU_COLOURS 000000"

click_cell 16 58  # Carpooling
wait_screen carpool-notice "$NOTICE_POINTS" "$NOTICE_COLOURS"
key F1
wait_screen menu-after-carpool "$MENU_POINTS $(mark_points 15)" "$MENU_COLOURS 000000"

click_cell 12 53  # Bus and Transit
wait_screen bus-notice-by-mouse "$NOTICE_POINTS" "$NOTICE_COLOURS"
key Escape
wait_screen menu-after-escape "$MENU_POINTS $(mark_points 11)" "$MENU_COLOURS 000000"

close_window
wait_app_end
[ "$app_status" = 0 ] || fail "exit code $app_status"
[ "$(picture_runs)" = 1 ] || fail "the viewer ran $(picture_runs) times"
echo "menu notices and close: ok"
