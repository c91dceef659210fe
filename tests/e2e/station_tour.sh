#!/usr/bin/env bash
# The tour that the run command gives without a display: the station under
# Xvfb on the simulator's traffic model, with screenshots of the menu, the
# area map, a zoom view and the area map again, each showing what it says;
# afterwards nothing of it is left running.
. "$SRC_DIR/tests/e2e/station.bash"

export PATH="$BIN_DIR/fwymap:$BIN_DIR/halvidor:$BIN_DIR/tools/modemsim:$work/bin:$PATH"
. "$SRC_DIR/tests/e2e/lib/procs.sh"
# A mark in the tour's environment, which all it starts inherits, so that
# whatever it leaves behind can be found.
mark="TOUR_MARK=$$.$(date +%s%N)"
env "$mark" bash "$SRC_DIR/scripts/tour.sh" "$station" >"$work/tour.out" 2>&1 &
tour=$!
status=0
wait "$tour" || status=$?
cat "$work/tour.out"
[ "$status" = 0 ] || fail "the tour ended with $status"
if ! wait_tagged_gone "$mark" 2; then
  fail "the tour left running: $(describe_pids "${TAGGED[@]}")"
fi
[ ! -e "$station/COM1" ] || fail "COM1 is still linked"
grep -q "^== Screenshots of the tour in $station/screenshots:" "$work/tour.out" || fail "the tour does not say where its screenshots are"

tour_shots="$station/screenshots"
for name in menu area-map zoom area-map-again; do
  [ -f "$tour_shots/$name.png" ] || fail "no $name.png"
  [ -n "$kept" ] && { mkdir -p "$kept"; cp "$tour_shots/$name.png" "$kept/tour-$name.png"; }
done
got=$(pixels "$tour_shots/menu.png" $MENU_POINTS)
[ "$got" = "$MENU_COLOURS" ] || fail "menu.png: pixels $got, wanted $MENU_COLOURS"
expect_texts "$tour_shots/menu.png" "9|52|<16>Freeway Status <17>|000000|FFFFFF"

# The states of the traffic model, as the fetch left them.
tr -d '\r\n' < "$station/SENSOR.STA" > "$work/traffic.sta"
last_update=$(text_at "$tour_shots/area-map.png" 4 68 5)
for name in area-map area-map-again; do
  expect_texts "$tour_shots/$name.png" "4|55|Last Update: $last_update" "${MOUSE_PROMPTS[@]}"
  check_marks "$work/traffic.sta" "$tour_shots/$name.png" - area $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS
done
expect_zoom_view "$tour_shots/zoom.png" 200,300 "27|2|Press Right Mouse for area wide map" "$work/traffic.sta"
echo "station tour: ok"
