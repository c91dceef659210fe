#!/usr/bin/env bash
# fwymap in a real window: the start-up picture, then the menu; the focus
# moves with Tab and Shift+Tab; an idle menu leaves the processor alone;
# Exit shows the picture once more and the program ends.
. "$SRC_DIR/tests/e2e/menu_station.bash"

start_app
wait_picture start-picture
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
[ "$(picture_runs)" = 1 ] || fail "the viewer ran $(picture_runs) times at start-up"
grep -qx "/s /w:1500 brevanor.pcx" "$work/picem.log" || fail "viewer called as: $(cat "$work/picem.log")"

# An idle menu: processor time over a few seconds, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 4
used=$(($(ticks) - before))
percent=$(awk -v t="$used" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / hz / 4 }')
echo "idle menu: ${percent}% of one processor"
# A loop that never waits would take a whole processor.
awk -v p="$percent" 'BEGIN { exit !(p < 25) }' || fail "an idle menu takes ${percent}% of a processor"

key Tab
wait_screen focus-bus "$MENU_POINTS $(mark_points 11) $(mark_points 7)" "$MENU_COLOURS 000000 FFFFFF"
key shift+Tab
key shift+Tab
wait_screen focus-exit "$MENU_POINTS $(mark_points 19) $(mark_points 7)" "$MENU_COLOURS 000000 FFFFFF"
key Escape  # no cancel button: nothing happens
wait_screen still-menu "$MENU_POINTS $(mark_points 19)" "$MENU_COLOURS 000000"

key Return
wait_picture exit-picture
wait_app_end
[ "$app_status" = 0 ] || fail "exit code $app_status"
[ "$(picture_runs)" = 2 ] || fail "the viewer ran $(picture_runs) times in all"
echo "menu start and exit: ok"
