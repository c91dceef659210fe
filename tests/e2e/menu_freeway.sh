#!/usr/bin/env bash
# fwymap in a real window: "Freeway Status" hides the menu for the area map
# and the menu comes back when the map is left (the right mouse button, as
# the map's prompt says with the mouse installed), three times, the later
# visits by a click on the menu. The pointer is on the map at every visit
# and on the menu between, in the window's own pixels. A stand-in fetch
# program in the station directory answers at once with detector states.
. "$SRC_DIR/tests/e2e/menu_station.bash"

instant_fetch
start_app
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
expect_pointer menu-pointer 300 300
key Return
for visit in 1 2 3; do
  # The area map: 480 rows, the ocean in the bottom-left corner; the
  # pointer over the ocean.
  wait_screen "area-map-$visit" "5 470 320 5" "0000AA 000000"
  expect_pointer "area-map-$visit-pointer" 100 380
  right_click
  wait_screen "menu-after-map-$visit" "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
  expect_pointer "menu-after-map-$visit-pointer" 300 300
  [ "$visit" = 3 ] || click_cell 8 58  # Freeway Status, by the mouse
done
key shift+Tab
key Return
wait_app_end
[ "$app_status" = 0 ] || fail "exit code $app_status"
echo "menu freeway status: ok"
