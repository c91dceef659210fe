#!/usr/bin/env bash
# A real SDL window under Xvfb shows the frame; Print Screen saves it.
set -euo pipefail
. "$SRC_DIR/tests/e2e/lib/xvfb.sh"
work=$(mktemp -d)
trap 'kill $app 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
app=
start_xvfb
cd "$work"
PELORIX_SCALE=1 PELORIX_SCREENSHOT_DIR="$work" "$BIN_DIR/tests/screen_child" --wait &
app=$!
wait_window Pelorix
sleep 0.5
xdotool search --name Pelorix windowfocus 2>/dev/null || true
# A loaded server can refuse the first key while the window is still being
# mapped (BadWindow); press again until the picture is saved.
for _ in $(seq 5); do
  xdotool key Print 2>/dev/null || true
  for _ in $(seq 40); do [ -s "$work/screen-0001.png" ] && break 2; sleep 0.05; done
done
# The frame: bar of colour 5 (magenta) at the top, the red disc, black elsewhere.
got=$("$BIN_DIR/tests/pngpixel" "$work/screen-0001.png" 203 429 320 180 600 300 | tr '\n' ' ')
[ "$got" = "AA00AA AA0000 000000 " ] || { echo "frame pixels: $got"; exit 1; }
# The window itself shows the same picture at scale 1 (the window fills the 640 x 480 area).
import -window "$(xdotool search --name Pelorix | head -1)" "$work/window.png"
got=$("$BIN_DIR/tests/pngpixel" "$work/window.png" 203 429 320 180 | tr '\n' ' ')
[ "$got" = "AA00AA AA0000 " ] || { echo "window pixels: $got"; exit 1; }
# The same refusal can meet the last key; press until the program ends.
for _ in $(seq 5); do
  xdotool key q 2>/dev/null || true
  for _ in $(seq 40); do kill -0 "$app" 2>/dev/null || break 2; sleep 0.05; done
done
wait $app
echo "window picture: ok"
