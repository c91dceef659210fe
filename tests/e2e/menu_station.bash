# Sourced by the menu_*.sh tests: a station directory from data/, fwymap in a
# real window under Xvfb, and helpers that press keys, click, and wait for
# the screen through Print Screen shots. Set MENU_SHOTS to a directory to
# keep the shots that were looked at.
set -euo pipefail
. "$SRC_DIR/tests/e2e/lib/xvfb.sh"

FWYMAP="$BIN_DIR/fwymap/fwymap"
PICEM="$BIN_DIR/tools/picem/picem"
PNGPIXEL="$BIN_DIR/tests/pngpixel"
for program in "$FWYMAP" "$PICEM" "$PNGPIXEL"; do
  [ -x "$program" ] || { echo "FAIL: $program is not built"; exit 1; }
done
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 0; }

work=$(mktemp -d)
station="$work/station"
shots="$work/shots"
kept=${MENU_SHOTS:-}
mkdir -p "$station" "$shots" "$work/bin"
cp "$SRC_DIR"/data/* "$station"/
app=""
trap 'stop_app; stop_xvfb; rm -rf "$work"' EXIT

# The viewer, written down each time the station runs it.
cat > "$work/bin/picem" <<EOF
#!/bin/sh
echo "\$@" >> "$work/picem.log"
exec "$PICEM" "\$@"
EOF
chmod +x "$work/bin/picem"

fail() {
  echo "FAIL: $*"
  [ -s "$work/fwymap.err" ] && { echo "--- fwymap's messages"; cat "$work/fwymap.err"; }
  exit 1
}

start_app() {
  start_xvfb
  (cd "$station" && PATH="$work/bin:$BIN_DIR/halvidor:$PATH" PELORIX_SCALE=1 \
     PELORIX_SCREENSHOT_DIR="$shots" exec "$FWYMAP" </dev/null >"$work/fwymap.out" 2>"$work/fwymap.err") &
  app=$!
  wait_window Pelorix || fail "no window"
  window=$(xdotool search --name Pelorix | head -1)
}

stop_app() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
  fi
}

# Waits for the program to end by itself; its exit code in $app_status.
wait_app_end() {
  for _ in $(seq 400); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$app" 2>/dev/null && fail "the program did not end"
  app_status=0
  wait "$app" || app_status=$?
  app=""
}

key() { xdotool key --window "$window" "$@"; sleep 0.15; }

# A click of the left button on a text cell (row, column from 0) of the
# 80 x 25 screen, shown at scale 1 between black bands of 40 pixels.
click_cell() {
  xdotool mousemove --window "$window" $(($2 * 8 + 4)) $((40 + $1 * 16 + 8))
  sleep 0.1
  # Held as a hand holds it: the menu looks at the button between its waits.
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.15
}

# The right button, held a moment, over the middle of the window.
right_click() {
  xdotool mousemove --window "$window" 320 240
  sleep 0.1
  xdotool mousedown 3
  sleep 0.15
  xdotool mouseup 3
  sleep 0.15
}

# Asks the window manager's way for the window to close (WM_DELETE_WINDOW).
close_window() {
  python3 - "$window" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
w = int(sys.argv[1])
e = ClientMessage()
e.type = 33  # ClientMessage
e.window = w
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}

# shot FILE: Print Screen, and the frame saved by the program as FILE.
shot() {
  local before after
  before=$(ls "$shots" | wc -l)
  xdotool key --window "$window" Print
  for _ in $(seq 200); do
    after=$(ls "$shots" | wc -l)
    [ "$after" -gt "$before" ] && break
    sleep 0.02
  done
  [ "$after" -gt "$before" ] || fail "Print Screen saved nothing"
  local newest
  newest=$(ls -t "$shots" | head -1)
  sleep 0.05  # written whole
  mv "$shots/$newest" "$1"
}

# pixels FILE X Y ...: the colours there, one line.
pixels() { "$PNGPIXEL" "$@" | tr '\n' ' ' | sed 's/ $//'; }

# wait_screen NAME "X Y ..." "COLOURS": shots until the pixels are as given;
# the last one is kept as NAME.png.
wait_screen() {
  local name=$1 points=$2 want=$3 got=""
  for _ in $(seq 100); do
    shot "$work/$name.png"
    got=$(pixels "$work/$name.png" $points)
    [ "$got" = "$want" ] && { keep "$name"; return 0; }
    sleep 0.1
  done
  keep "$name"
  fail "$name: pixels $got, wanted $want"
}

keep() { [ -n "$kept" ] && mkdir -p "$kept" && cp "$work/$1.png" "$kept/$1.png"; return 0; }

# Shots of the screens by what a few pixels show. The menu: blue form,
# white buttons, 400 rows. The focus mark left of the focused button's
# caption, on its middle row: a dark pixel of it, for the button's top row.
MENU_POINTS="0 0 409 113 0 450"
MENU_COLOURS="0000AA FFFFFF outside"
mark_points() {
  local column
  case $1 in 7|11) column=51 ;; 15) column=52 ;; 19) column=55 ;; esac
  echo "$((column * 8 + 1)) $((($1 + 1) * 16 + 7))"
}
picture_shown() {
  # Mode 12 (480 rows), and not a blank screen.
  local got
  got=$(pixels "$1" 0 470 100 100 320 240 600 400 20 20)
  [ "${got%% *}" != "outside" ] && [ "$got" != "000000 000000 000000 000000 000000" ]
}
wait_picture() {
  for _ in $(seq 100); do
    shot "$work/$1.png"
    picture_shown "$work/$1.png" && { keep "$1"; return 0; }
    sleep 0.05
  done
  keep "$1"
  fail "$1: no picture on the screen"
}
picture_runs() { [ -f "$work/picem.log" ] && wc -l < "$work/picem.log" || echo 0; }
