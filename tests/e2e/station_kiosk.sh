#!/usr/bin/env bash
# The kiosk as a wall display runs it: an X server of 1920 x 1080 without a
# window manager, FWYMAP.CFG with kiosk = on and a fetch every 2 minutes, the
# mouse operation of the bundled settings. The area map comes up without a
# key and fills 1440 x 1080; a right click and Esc leave it as it is and
# fetch nothing; a zoom view comes back by itself after a minute and the
# fetch that came due follows. The pointer shows while the mouse moves
# and goes when it is still. When the data centre keeps answering busy,
# the prompt says when the next try comes, and the map says how old its
# data is. Esc held three seconds leaves for the menu.
. "$SRC_DIR/tests/e2e/station.bash"

xvfb_screen 1920x1080
STATION_SCALE=""  # the kiosk's own: the largest size that keeps 4:3
AREA="240 0 1440 1080"
# The window pixel in the middle of frame pixel X, Y.
at() { echo $((240 + (2 * $1 + 1) * 1440 / 1280)) $(((2 * $2 + 1) * 1080 / 960)); }

settings Y
write_speeds 1
printf 'kiosk = on\r\nrefresh_minutes = 2\r\n' > "$station/FWYMAP.CFG"
start_station --speeds "$work/speeds.txt" --scenario normal --scenario normal \
  --scenario busy --scenario busy --scenario busy --scenario busy --scenario busy

# No key: from the start-up picture straight to the map and its first fetch.
wait_fetch first "${MOUSE_PROMPTS[@]}"

# Stray input: the right button and Esc; the map stays and nothing is fetched.
cp "$station/HALVIDOR.LOG" "$work/log-first"
press 3 $(at 320 240)
key Escape
sleep 0.5
shot "$work/stray.png"
expect_texts "$work/stray.png" "${MOUSE_PROMPTS[@]}" "4|55|Last Update: $last_update"
cmp -s "$work/log-first" "$station/HALVIDOR.LOG" || fail "a stray press fetched"

geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = 1920x1080 ] || fail "the window is $geometry, not the whole display"
# The pointer has been still: the picture alone, scaled to the whole height.
sleep 1
shot "$work/first-frame.png"
import -window root "$work/first-root.png"
keep first-root
expect_frame_fills "$work/first-frame.png" "$work/first-root.png" $AREA

# The pointer shows while the mouse moves (at frame pixel 400, 160: 4 frame
# pixels are 9 window pixels, so the arrow's tip is where the mouse is) and
# goes when it stops.
tip_x=$((240 + 9 * 100)) tip_y=$((9 * 40))
inside_x=$(((tip_x + 2 - 240) * 640 / 1440)) inside_y=$(((tip_y + 8) * 480 / 1080))
seen=""
for step in $(seq 20); do
  xdotool mousemove $((tip_x + 9 * (step % 2))) $tip_y
  xdotool mousemove $tip_x $tip_y
  import -window root "$work/moving.png"
  # The white inside of the arrow, row 4 of the pointer at dots of 2 pixels.
  [ "$(pixels "$work/moving.png" $((tip_x + 2)) $((tip_y + 8)) $((tip_x + 4)) $((tip_y + 10)))" = "FFFFFF FFFFFF" ] &&
    { seen=yes; break; }
done
[ -n "$seen" ] || fail "no pointer while the mouse moves"
sleep 1
import -window root "$work/still.png"
keep still
shot "$work/still-frame.png"
[ "$(pixels "$work/still-frame.png" $inside_x $inside_y)" != FFFFFF ] || fail "the frame is white under the pointer"
[ "$(pixels "$work/still.png" $((tip_x + 2)) $((tip_y + 8)))" = "$(pixels "$work/still-frame.png" $inside_x $inside_y)" ] ||
  fail "the pointer stays while the mouse is still"

# A zoom view left alone goes back after a minute; the due fetch follows.
press 1 $(at 350 300)
wait_texts zoom "27|2|Press Right Mouse for area wide map"
opened=$(station_time %s)
wait_fetch after-zoom "${MOUSE_PROMPTS[@]}"
back=$(($(station_time %s) - opened))
[ "$back" -ge 60 ] || fail "the zoom view went back after $back s, before the minute"

# The data centre busy from now on: the prompt tells the next try, and
# once the data is twice the interval old (4 minutes) the map says so.
wait_texts busy "11|2|BUSY        " "26|2|Press Enter to Refresh" "28|2|Next try "
next=$(text_at "$work/busy.png" 28 11 5)
ended=$(tr -d '\r' < "$station/HALVIDOR.LOG" | grep -E '^[0-9]{2}-' | tail -1 | cut -c12-19)
want=$(date -d "$ended 120 seconds" +%H:%M)
[ "$next" = "$want" ] || fail "the next try shows $next; the fetch ended at $ended"
key Escape
sleep 0.3
shot "$work/busy-esc.png"
expect_texts "$work/busy-esc.png" "26|2|Press Enter to Refresh" "28|2|Next try $next"
wait_texts old "6|55|DATA |FFFF55|AA0000" "26|2|Press Enter to Refresh" "28|2|Next try "
import -window root "$work/old-root.png"
keep old-root
minutes=$(text_at "$work/old.png" 6 60 1 FFFF55 AA0000)
[ "$minutes" -ge 4 ] 2>/dev/null || fail "the old-data line says $(text_at "$work/old.png" 6 55 16 FFFF55 AA0000)"

# Esc held three seconds of the station's clock: the menu.
xdotool keydown --window "$window" Escape
sleep 0.5
xdotool keyup --window "$window" Escape
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key shift+Tab
key Return
expect_station_end
echo "kiosk: ok"
