#!/usr/bin/env bash
# A run-time error of the station shows on its screen, not only on standard
# error (a station started from a desktop launcher has none to look at):
# a viewer that leaves the screen in a graphics mode makes the menu stop
# with "Invalid screen mode", shown in text mode until a key; then the
# program ends with 1, as it always has.
. "$SRC_DIR/tests/e2e/menu_station.bash"

# The viewer draws in 640 x 480 and leaves that mode on, after a key.
cat > "$work/bin/picem" <<EOF2
#!/bin/sh
exec "$BIN_DIR/tests/screen_child"
EOF2
chmod +x "$work/bin/picem"

start_app
wait_texts viewer "1|1|attached"
key q
wait_texts run-time-error "1|1|Invalid screen mode|AAAAAA|000000" \
  "3|1|Press any key to end the program|AAAAAA|000000"
sleep 1
kill -0 "$app" 2>/dev/null || fail "the program ended before a key was pressed"
# The window goes at once: xdotool may find it gone before the key's release.
xdotool key --window "$window" space 2>/dev/null || true
wait_app_end
[ "$app_status" = 1 ] || fail "exit code $app_status"
grep -qx "Invalid screen mode" "$work/fwymap.err" || fail "standard error: $(cat "$work/fwymap.err")"
echo "run-time error on the screen: ok"
