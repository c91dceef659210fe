#!/usr/bin/env bash
# The whole display on an X server without a window manager, as a wall
# display runs: PELORIX_FULLSCREEN=1 takes the screen at 1920 x 1080 and
# 1280 x 1024, the picture at the largest whole scale, or with
# PELORIX_SCALE=fit at the largest size that keeps 4:3, centred; a window
# with PELORIX_SCALE=fit shows the picture the same way. With a window
# manager (openbox) full screen takes the screen too.
. "$SRC_DIR/tests/e2e/menu_station.bash"

# With WM=1 the server gets a window manager before the station starts,
# ready once it has taken a window (see start_xvfb).
WM=""
WM_LOG="$work/openbox.err"
# wm_state: the window manager's state, for a message.
wm_state() {
  local stat
  stat=$(cat "/proc/$WM_PID/stat" 2>/dev/null) ||
    { echo "it has ended$(wait "$WM_PID" 2>/dev/null || echo " with $?"): $(tail -n 3 "$work/openbox.err" | tr '\n' ' ')"; return 0; }
  stat=${stat##*) }
  echo "openbox in state ${stat%% *}, waiting in $(cat "/proc/$WM_PID/wchan" 2>/dev/null || echo '?')"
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
