#!/usr/bin/env bash
# A short tour of the station under Xvfb, saving screenshots.
set -euo pipefail
station=$1
. "$(dirname "$0")/packages.sh"
ensure_packages xvfb xauth xdotool
shots=${PELORIX_SCREENSHOT_DIR:-$station/screenshots}
mkdir -p "$shots"
export PELORIX_SCREENSHOT_DIR=$shots PELORIX_SCALE=1
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
(cd "$station" && fwymap) &
app=$!
shot() { sleep "$1"; xdotool key Print; }
shot 3
xdotool key Return; shot 60   # Freeway Status, after the fetch
xdotool key Escape 2>/dev/null || true; sleep 1
kill $app 2>/dev/null || true
echo "Screenshots are in $shots:"
ls "$shots"
