#!/usr/bin/env bash
# tour.sh STATION: the station under Xvfb, on the simulator, time sped up ten
# times: the menu, Freeway Status, a zoom, back, Exit; screenshots on the way.
set -euo pipefail
station=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/packages.sh"
ensure_packages xvfb xauth xdotool faketime libfaketime
. "$top/tests/e2e/lib/xvfb.sh"
shots=${PELORIX_SCREENSHOT_DIR:-$station/screenshots}
mkdir -p "$shots"
rm -f "$shots"/screen-*.png
export PELORIX_SCREENSHOT_DIR=$shots PELORIX_SCALE=1 TZ=${TZ:-UTC}
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

app=""
cleanup() {
  [ -n "$app" ] && { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; }
  stop_xvfb
}
trap cleanup EXIT
start_xvfb
rm -f "$station/COM1"
# One faketime start for the simulator and the station, so their clocks agree.
(cd "$station" && LD_PRELOAD=$faketime_lib FAKETIME="+0 x10" FAKETIME_DONT_RESET=1 \
   bash -c 'modemsim -q </dev/null & sim=$!; fwymap; kill $sim; wait $sim') &
app=$!
wait_window Pelorix
window=$(xdotool search --name Pelorix | head -1)
shot() { xdotool key --window "$window" Print; sleep 0.3; echo "  $1"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click "$3"; }

echo "== The tour (screenshots in $shots)"
sleep 4; shot "the menu"
xdotool key --window "$window" Return
sleep 9; shot "the area map after a fetch"
click 330 250 1
sleep 2; shot "a zoom view"
click 330 250 3
sleep 2; shot "back on the area map"
click 330 250 3
sleep 1
xdotool key --window "$window" Tab Tab Tab Return
sleep 3
wait "$app" 2>/dev/null || true
app=""
echo "== Screenshots:"
ls -1 "$shots"
