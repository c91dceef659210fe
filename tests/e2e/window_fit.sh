#!/usr/bin/env bash
# The whole display on an X server without a window manager, as a wall
# display runs: PELORIX_FULLSCREEN=1 takes the screen at 1920 x 1080 and
# 1280 x 1024, the picture at the largest whole scale, or with
# PELORIX_SCALE=fit at the largest size that keeps 4:3, centred; a window
# with PELORIX_SCALE=fit shows the picture the same way.
. "$SRC_DIR/tests/e2e/menu_station.bash"

# screen SIZE SETTINGS "AX AY AW AH" WINDOW: the menu, the window's place
# (WINDOW, as xwininfo gives it), and the frame filling that area of it.
screen_case() {
  local size=$1 settings=$2 area=$3 place=$4 name geometry
  name="menu-$size-${settings//[ =]/_}"
  xvfb_screen "$size"
  start_app $settings
  wait_screen "$name" "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
  # The pointer out of the way, at the middle of the picture's bottom edge.
  xdotool mousemove $((${size%x*} / 2)) $((${size#*x} - 1))
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  [ "$geometry" = "$place" ] || fail "$name: the window is $geometry, not $place"
  sleep 0.3
  import -window "$window" "$work/$name-window.png"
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
echo "full screen and fit: ok"
