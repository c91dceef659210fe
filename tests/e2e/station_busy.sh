#!/usr/bin/env bash
# A busy data centre: the fetch ends "BUSY", the map shows no marks, and the
# prompt asks for Enter or Esc while the clock runs; other keys do nothing;
# Enter fetches again and the states are plotted. A later BUSY leaves the
# marks of the last plot on show, its prompt over the cleared rows of the
# mouse prompt; Esc at its prompt leaves for the menu.
. "$SRC_DIR/tests/e2e/station.bash"

settings Y
write_speeds 0
# The calls take the scenarios in turn: busy, normal, busy.
start_station --speeds "$work/speeds.txt" --scenario busy --scenario normal
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
wait_texts busy-fetching "10|2|PLEASE WAIT" "11|2|  DIALING"
BUSY_PROMPT=("10|2|              " "11|2|BUSY        " "26|2|Press Enter to Refresh" "27|8|Esc to Exit")
wait_texts busy "${BUSY_PROMPT[@]}"
# Nothing was plotted, yet the clock runs here: the next minute shows.
shown=$(text_at "$work/busy.png" 5 69 5)
expect_clock "$work/busy.png"
wait_minute_after "$shown"
wait_texts busy-clock "5|69|$(station_time %H:%M)"
grep -q "^.\{20\}BUSY" "$station/BREVANOR.MSG" || fail "BREVANOR.MSG holds no BUSY"
[ ! -e "$station/SENSOR.STA" ] || fail "a BUSY fetch wrote SENSOR.STA"
# Nothing was plotted: every detector is as on the map before.
tr '0123' '----' < "$work/expected.sta" > "$work/none.sta"
check_marks "$work/none.sta" "$work/busy.png" "$work/busy-fetching.png" area $AFTER_PLOT_CELLS 26,2,22 27,8,11

# Only Enter or Esc answers the prompt.
cp "$station/HALVIDOR.LOG" "$work/log-busy"
key Right
key F10
key x
key space
sleep 0.5
shot "$work/busy-keys.png"
expect_texts "$work/busy-keys.png" "${BUSY_PROMPT[@]}"
cmp -s "$work/log-busy" "$station/HALVIDOR.LOG" || fail "a key other than Enter fetched again"

key Return
wait_fetch area-map "${MOUSE_PROMPTS[@]}"
check_marks "$work/expected.sta" "$work/area-map.png" "$work/busy-fetching.png" area \
  $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS

# Busy again: the marks stay, and so does the time of the last update. The
# prompt replaces the mouse prompt cell by cell: none of it is left.
key space
wait_texts busy-again-fetching "10|2|PLEASE WAIT" "11|2|  DIALING"
wait_texts busy-again "${BUSY_PROMPT[@]}" "4|55|Last Update: $last_update" \
  "26|2|Press Enter to Refresh" "27|2|      Esc to Exit       " "28|2|$(printf '%25s' '')"
check_marks "$work/expected.sta" "$work/busy-again.png" "$work/busy-fetching.png" area \
  $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS
key Escape
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
click_cell 20 58  # Exit
expect_station_end
echo "station with a busy data centre: ok"
