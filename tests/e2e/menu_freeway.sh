#!/usr/bin/env bash
# fwymap in a real window: "Freeway Status" hides the menu for the area map
# and the menu comes back when the map is left (the right mouse button, as
# the map's prompt says with the mouse installed). A stand-in fetch
# program in the station directory answers at once with detector states.
. "$SRC_DIR/tests/e2e/menu_station.bash"

detectors=$(grep -vc '^END' "$station/Sensor.utm")
cat > "$station/halvidor" <<EOF
#!/bin/sh
printf '%-8s %s OK%52s\r\n' "\$(date +%H:%M:%S)" "\$(date +%m-%d-%Y)" "" > BREVANOR.MSG
awk -v n=$detectors 'BEGIN { s = ""; for (i = 0; i < n; i++) s = s substr("0123-", i % 5 + 1, 1); printf "%s\r\n", s }' > SENSOR.STA
EOF
chmod +x "$station/halvidor"

start_app
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
# The area map: 480 rows, the ocean in the bottom-left corner.
wait_screen area-map "5 470 320 5" "0000AA 000000"
right_click
wait_screen menu-after-map "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
# And once more, by the mouse.
click_cell 8 58
wait_screen area-map-again "5 470 320 5" "0000AA 000000"
right_click
wait_screen menu-after-second-map "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key shift+Tab
key Return
wait_app_end
[ "$app_status" = 0 ] || fail "exit code $app_status"
echo "menu freeway status: ok"
