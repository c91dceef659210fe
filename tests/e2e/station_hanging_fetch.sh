#!/usr/bin/env bash
# A fetch that never ends: it opens the port, starts a process of its own
# and waits for ever. The station ends it, with what it started, once it has
# run well past the longest a fetch can take (three minutes on the station's
# clock, here sped up ten times), shows "Fetch Halted" (its own word, not
# the modem's "Time Out") and goes on: Enter then fetches again on the same
# port, with the real fetch program, and plots.
. "$SRC_DIR/tests/e2e/station.bash"

settings Y
write_speeds 0
hanging_fetch

start_station --speeds "$work/speeds.txt"
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
from=$(station_time %s)
key Return
wait_texts hanging "10|2|PLEASE WAIT" "11|2|  DIALING"
for _ in $(seq 100); do [ -s "$work/hang.pids" ] && break; sleep 0.05; done
read -r fetch_pid child_pid < "$work/hang.pids" || fail "the hanging fetch did not start"
# Esc is no way out of it: the fetch program hears it, not the map.
key Escape
for _ in $(seq 600); do kill -0 "$fetch_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$fetch_pid" 2>/dev/null && fail "the hanging fetch still runs"
took=$(( $(station_time %s) - from ))
[ "$took" -ge 170 ] || fail "the fetch was ended after $took s of the station's clock, before its limit"
[ "$took" -le 240 ] || fail "the fetch was ended only after $took s of the station's clock"
# Ended, if perhaps not yet reaped by whoever inherited it.
running() { case $(ps -o stat= -p "$1" 2>/dev/null) in ""|Z*) return 1 ;; esac; }
for _ in $(seq 20); do running "$child_pid" || break; sleep 0.05; done
running "$child_pid" && { kill "$child_pid"; fail "what the hanging fetch started still runs"; }
wait_texts timed-out "10|2|              " "11|2|Fetch Halted" "26|2|Press Enter to Refresh" "27|8|Esc to Exit"

# The station goes on: the next fetch, with the real program, has the port.
rm "$work/bin/halvidor"
key Return
wait_fetch area-map "${MOUSE_PROMPTS[@]}"
echo "station hanging fetch: ok"
