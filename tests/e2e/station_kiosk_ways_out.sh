#!/usr/bin/env bash
# A wall display's ways out. A close request (WM_DELETE_WINDOW, and Alt+F4
# under a window manager) is a stray press: the station stays on its map.
# And a fetch never outlives the station that started it: whichever way
# the station ends while a fetch hangs (stopped with SIGTERM, hung up with
# SIGHUP, or its display gone), the fetch and what it started end with it,
# so that nothing holds the station's lock for the next run.
. "$SRC_DIR/tests/e2e/station.bash"

xvfb_screen 1920x1080
STATION_SCALE=""
settings Y
write_speeds 0
printf 'kiosk = on\r\nrefresh_minutes = 2\r\n' > "$station/FWYMAP.CFG"

# With WM=1 the server gets a window manager (see start_xvfb).
WM=""

# The ocean at the picture's bottom-left corner: the area map is on show.
map_on_show() {
  timeout 10 import -window root "$work/$1.png"
  [ "$(pixels "$work/$1.png" 244 1075)" = "0000AA" ]
}

# close_case NAME ASK: the kiosk waits on its map after its first fetch;
# ASK asks the window to close; two seconds later (twenty of the station's)
# it still runs on its map.
close_case() {
  rm -f "$station/BREVANOR.MSG"
  start_station --scenario normal
  # The fetch's result line, then a moment for the plot (no Print Screen:
  # under the window manager the keys go to the manager's frame).
  for _ in $(seq 300); do grep -qs "^.\{20\}OK" "$station/BREVANOR.MSG" && break; sleep 0.1; done
  grep -qs "^.\{20\}OK" "$station/BREVANOR.MSG" || fail "$1: the first fetch did not end OK"
  sleep 1
  map_on_show "$1-before" || fail "$1: no area map"
  "$2"
  sleep 2
  kill -0 "$fwymap_pid" 2>/dev/null || fail "$1: a close request ended the station ($(cat "$work/fwymap.status" 2>/dev/null))"
  map_on_show "$1-after" || fail "$1: the map went away after a close request"
  stop_station
  echo "ok   $1"
}
alt_f4() { xdotool key alt+F4; }
close_case "close request" close_window
if command -v openbox >/dev/null; then
  WM=1
  close_case "Alt+F4 under a window manager" alt_f4
  WM=""
else
  echo "SKIP: Alt+F4 under a window manager (openbox is not installed)"
fi

hanging_fetch
running() { case $(ps -o stat= -p "$1" 2>/dev/null) in ""|Z*) return 1 ;; esac; }

# way_case NAME WAY: the station ends by WAY while its fetch hangs.
way_case() {
  rm -f "$work/hang.pids"
  start_station --scenario normal
  for _ in $(seq 200); do [ -s "$work/hang.pids" ] && break; sleep 0.05; done
  read -r fetch_pid child_pid < "$work/hang.pids" || fail "$1: the hanging fetch did not start"
  "$2"
  for _ in $(seq 100); do kill -0 "$fwymap_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$fwymap_pid" 2>/dev/null && fail "$1: the station still runs"
  for _ in $(seq 40); do running "$fetch_pid" || running "$child_pid" || break; sleep 0.05; done
  if running "$fetch_pid" || running "$child_pid"; then
    kill -KILL "$fetch_pid" "$child_pid" 2>/dev/null || true
    fail "$1: the fetch outlived the station"
  fi
  stop_station
  echo "ok   $1"
}
terminate() { kill -TERM "$fwymap_pid"; }
hang_up() { kill -HUP "$fwymap_pid"; }
display_gone() { stop_xvfb; }
way_case "stopped (SIGTERM)" terminate
way_case "hung up (SIGHUP)" hang_up
way_case "the display gone" display_gone
echo "station kiosk ways out: ok"
