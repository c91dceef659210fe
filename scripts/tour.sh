#!/usr/bin/env bash
# tour.sh STATION: the station under Xvfb, on the simulator, time sped up ten
# times: the menu, Freeway Status, a zoom, back, Exit; screenshots on the way.
# The programs are taken from PATH.
set -euo pipefail
station=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/packages.sh"
ensure_packages xvfb xauth xdotool faketime libfaketime procps
. "$top/tests/e2e/lib/xvfb.sh"
shots=${PELORIX_SCREENSHOT_DIR:-$station/screenshots}
mkdir -p "$shots"
rm -f "$shots"/*.png
export PELORIX_SCREENSHOT_DIR=$shots PELORIX_SCALE=1 TZ=${TZ:-UTC}
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
run=$(mktemp -d)

launcher=""
cleanup() {
  if [ -n "$launcher" ]; then
    # fwymap first: its shell then stops the simulator.
    kill "$(cat "$run/fwymap.pid" 2>/dev/null)" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.05; done
    kill "$(cat "$run/sim.pid" 2>/dev/null)" "$launcher" 2>/dev/null || true
    wait "$launcher" 2>/dev/null || true
  fi
  stop_xvfb
  # libfaketime leaves its shared clock behind when preloaded without its wrapper.
  local name
  for name in $(cat "$run/faketime.shared" 2>/dev/null); do
    case $name in
      /faketime_sem_*) rm -f "/dev/shm/sem.${name#/}" ;;
      /faketime_shm_*) rm -f "/dev/shm/${name#/}" ;;
    esac
  done
  rm -rf "$run"
}
trap cleanup EXIT
start_xvfb
rm -f "$station/COM1"
# One faketime start for the simulator and the station, so their clocks agree.
(cd "$station" && RUN=$run LD_PRELOAD=$faketime_lib FAKETIME="+0 x10" exec bash -c '
   echo "$FAKETIME_SHARED" > "$RUN/faketime.shared"
   modemsim -q </dev/null &
   echo $! > "$RUN/sim.pid"
   fwymap &
   echo $! > "$RUN/fwymap.pid"
   status=0
   wait $! || status=$?
   kill "$(cat "$RUN/sim.pid")"
   wait
   exit $status') &
launcher=$!
wait_window Pelorix
window=$(xdotool search --name Pelorix | head -1)
fwymap=$(cat "$run/fwymap.pid")

# shot NAME WHAT: Print Screen, the frame kept as NAME.png.
shot() {
  xdotool key --window "$window" Print
  local frame=""
  for _ in $(seq 100); do
    for frame in "$shots"/screen-*.png; do [ -e "$frame" ] && break 2; done
    frame=""
    sleep 0.05
  done
  [ -n "$frame" ] || { echo "Print Screen saved nothing"; exit 1; }
  sleep 0.2  # written whole
  mv "$frame" "$shots/$1.png"
  echo "  $1.png: $2"
}
# click X Y BUTTON: a quick click; the station samples the buttons.
click() { xdotool mousemove --window "$window" "$1" "$2" click "$3"; sleep 0.5; }
# Waits while the fetch program that fwymap runs comes and goes.
wait_fetch() {
  for _ in $(seq 200); do pgrep -P "$fwymap" -x halvidor >/dev/null && break; sleep 0.05; done
  for _ in $(seq 1200); do pgrep -P "$fwymap" -x halvidor >/dev/null || break; sleep 0.05; done
  sleep 1
}

echo "== The tour (screenshots in $shots)"
sleep 2
shot menu "the menu"
xdotool key --window "$window" Return
wait_fetch
shot area-map "the area map after a fetch"
click 200 300 1
sleep 1
shot zoom "a zoom view, picked with the left button"
click 200 300 3
sleep 1
shot area-map-again "back on the area map (right button)"
click 200 300 3
sleep 1
xdotool key --window "$window" Tab Tab Tab Return
echo "  Exit"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.05; done
status=0
wait "$launcher" || status=$?
launcher=""
[ "$status" = 0 ] || { echo "fwymap ended with $status"; exit 1; }
echo "== Screenshots of the tour in $shots:"
ls -1 "$shots"
