#!/usr/bin/env bash
# A station settings file that does not read ends the station at its start
# with a message on the screen and on standard error, as a run-time error
# does, before the start-up picture: a bad value, and a FIFO in its place
# (refused at once, never waited on, and left as it was).
. "$SRC_DIR/tests/e2e/menu_station.bash"
. "$SRC_DIR/tests/e2e/unlucky_files.bash"

# NAME|HOW|the message, in rows of 80 at most
cases=(
  "FWYMAP.CFG|refresh_minutes = 5 min|FWYMAP.CFG line 1: refresh_minutes wants a whole number of minutes from 1 to|1440, or off, not \"5 min\""
  "fwymap.cfg|fifo|fwymap.cfg cannot be read: not a plain file|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name how first second <<< "$entry"
  rm -rf "$station/$name"
  if [ "$how" = fifo ]; then spoil "$station" "$name" fifo; else printf '%s\r\n' "$how" > "$station/$name"; fi
  : > "$work/picem.log"
  start_app
  rows=("1|1|$first|AAAAAA|000000" "3|1|Press any key to end the program|AAAAAA|000000")
  [ -z "$second" ] || rows=("1|1|$first|AAAAAA|000000" "2|1|$second|AAAAAA|000000" \
                            "4|1|Press any key to end the program|AAAAAA|000000")
  wait_texts "settings-$how" "${rows[@]}"
  xdotool key --window "$window" space 2>/dev/null || true
  wait_app_end
  [ "$app_status" = 1 ] || fail "$how: exit code $app_status"
  [ "$(cat "$work/fwymap.err")" = "$first${second:+ $second}" ] || fail "$how: standard error: $(cat "$work/fwymap.err")"
  [ ! -s "$work/picem.log" ] || fail "$how: the start-up picture was shown"
  [ "$how" != fifo ] || still_spoiled "$station" "$name" fifo || fail "the FIFO was changed"
  rm -rf "$station/$name"
  echo "ok   $how: $first${second:+ $second}"
done
echo "station settings that do not read: ok"
