#!/usr/bin/env bash
# The whole display on an X server without a window manager, as a wall
# display runs: PELORIX_FULLSCREEN=1 takes the screen at 1920 x 1080 and
# 1280 x 1024, the picture at the largest whole scale, or with
# PELORIX_SCALE=fit at the largest size that keeps 4:3, centred; a window
# with PELORIX_SCALE=fit shows the picture the same way. With a window
# manager (openbox) full screen takes the screen too.
. "$SRC_DIR/tests/e2e/menu_station.bash"

# With WM=1 the server gets a window manager before the station starts.
# The manager names itself on the root window before it acts on the
# windows mapped there; a station whose window it has not taken waits in
# the window system for ever (SDL waits for the window to be mapped), draws
# nothing and does not end on SIGTERM. So the manager is ready only once it
# has taken a window of the test's own (reparented it into a frame).
WM=""
eval "bare_start_xvfb() $(declare -f start_xvfb | tail -n +2)"
start_xvfb() {
  # The library's own window manager start does not wait for a window taken.
  local wm=$WM
  WM=""
  bare_start_xvfb || { WM=$wm; return 1; }
  WM=$wm
  [ -n "$WM" ] || return 0
  openbox >/dev/null 2>"$work/openbox.err" &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  python3 - 10 <<'EOF' || fail "the window manager did not start: $(wm_state)"
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
    [ctypes.c_ulong] * 2
x.XMapWindow.argtypes = x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
    [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_uint)]
x.XFree.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
root = x.XDefaultRootWindow(d)
def parent(w):
    r, p, c, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
    x.XQueryTree(d, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(c), ctypes.byref(n))
    if c.value:
        x.XFree(c)
    return p.value
# A small window, mapped; a second one each second while none is taken.
deadline = time.monotonic() + float(sys.argv[1])
while time.monotonic() < deadline:
    w = x.XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0)
    x.XMapWindow(d, w)
    x.XSync(d, 0)
    until = time.monotonic() + 1
    while time.monotonic() < until and parent(w) == root:
        time.sleep(0.02)
    taken = parent(w) != root
    x.XDestroyWindow(d, w)
    x.XSync(d, 0)
    if taken:
        sys.exit(0)
sys.exit("no window taken in %s s" % sys.argv[1])
EOF
}
# wm_state: the window manager's state, for a message.
wm_state() {
  local stat
  stat=$(cat "/proc/$wm_pid/stat" 2>/dev/null) ||
    { echo "it has ended$(wait "$wm_pid" 2>/dev/null || echo " with $?"): $(tail -n 3 "$work/openbox.err" | tr '\n' ' ')"; return 0; }
  stat=${stat##*) }
  echo "openbox in state ${stat%% *}, waiting in $(cat "/proc/$wm_pid/wchan" 2>/dev/null || echo '?')"
}

# grab FILE: the station's window as the display shows it. Under the window
# manager the window is reparented into a frame, whose client the server
# may refuse to read while it is mapped; full screen, the window is the
# whole display then, which is read instead. A look is bounded (killed if
# it will not end on SIGTERM).
grab() {
  if [ -n "$WM" ]; then
    timeout -k 1 5 import -window root "$1"
  else
    timeout -k 1 5 import -window "$window" "$1"
  fi
}

# wait_display NAME AX AY AW AH: looks at the display until the menu shows
# in that area (the blue form's corner and the white button), for 20 s on
# the clock at most, whatever each look costs on a loaded machine; then
# fails, saying what the display showed and what fwymap was doing. A
# station stuck inside the window system shows black: it never drew.
wait_display() {
  local name=$1 ax=$2 ay=$3 aw=$4 ah=$5 got="no picture" looks=0 until=$((SECONDS + 20))
  local py=$((ay + 40 * ah / 480)) ph=$((400 * ah / 480))
  while [ "$SECONDS" -lt "$until" ]; do
    looks=$((looks + 1))
    if grab "$work/$name-window.png" 2>/dev/null; then
      got=$(pixels "$work/$name-window.png" "$ax" "$py" $((ax + 819 * aw / 1280)) $((py + 227 * ph / 800)))
      [ "$got" = "0000AA FFFFFF" ] && return 0
    else
      got="no picture (the look failed)"
    fi
    sleep 0.1
  done
  keep "$name-window"
  fail "$name: no menu on the display after $looks looks in 20 s (it showed $got); fwymap: $(app_state)${WM:+; $(wm_state)}"
}

# screen SIZE SETTINGS "AX AY AW AH" WINDOW: the menu, the window's place
# (WINDOW, as xwininfo gives it), and the frame filling that area of it.
screen_case() {
  local size=$1 settings=$2 area=$3 place=$4 name geometry
  name="menu-$size-${settings//[ =]/_}${WM:+-wm}"
  xvfb_screen "$size"
  start_app $settings
  if [ -z "$WM" ]; then
    wait_screen "$name" "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
    cp "$work/$name.png" "$work/menu-frame.png"
  else
    # The window manager keeps Print Screen for itself: the menu's frame is
    # the one the cases before saw.
    cp "$work/menu-frame.png" "$work/$name.png"
    wait_display "$name" $area
  fi
  # The pointer out of the way, at the middle of the picture's bottom edge.
  xdotool mousemove $((${size%x*} / 2)) $((${size#*x} - 1))
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  [ "$geometry" = "$place" ] || fail "$name: the window is $geometry, not $place"
  sleep 0.3
  grab "$work/$name-window.png" || fail "$name: the display could not be read; fwymap: $(app_state)"
  keep "$name-window"
  expect_frame_fills "$work/$name.png" "$work/$name-window.png" $area
  key shift+Tab
  key Return
  wait_app_end
  [ "$app_status" = 0 ] || fail "$name: exit code $app_status"
  stop_xvfb
  echo "ok   $size $settings: window $geometry, picture $area"
}

screen_case 1920x1080 "PELORIX_FULLSCREEN=1 PELORIX_SCALE=fit" "240 0 1440 1080" 1920x1080+0+0
screen_case 1280x1024 "PELORIX_FULLSCREEN=1 PELORIX_SCALE=fit" "0 32 1280 960" 1280x1024+0+0
screen_case 1920x1080 "PELORIX_FULLSCREEN=1 PELORIX_SCALE=" "320 60 1280 960" 1920x1080+0+0
screen_case 1280x1024 "PELORIX_FULLSCREEN=1 PELORIX_SCALE=" "0 32 1280 960" 1280x1024+0+0
# A window: 4:3 within nine tenths of the display, the picture filling it.
screen_case 1280x1024 "PELORIX_SCALE=fit" "0 0 1152 864" 1152x864+64+80
if command -v openbox >/dev/null; then
  WM=1
  screen_case 1920x1080 "PELORIX_FULLSCREEN=1 PELORIX_SCALE=fit" "240 0 1440 1080" 1920x1080+0+0
  screen_case 1280x1024 "PELORIX_FULLSCREEN=1 PELORIX_SCALE=" "0 32 1280 960" 1280x1024+0+0
  WM=""
else
  echo "SKIP: with a window manager (openbox is not installed)"
fi
echo "full screen and fit: ok"
