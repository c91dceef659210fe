#!/usr/bin/env bash
# The kiosk's own start: the systemd unit passes systemd-analyze verify and
# restarts the station whenever it ends; its X session, started by xinit as
# the unit starts it (here with Xvfb of 1920 x 1080 as the server, no window
# manager), runs the station in its directory with the simulator, straight
# into the area map on the whole display; a close request leaves it there,
# and stopping the station ends the session, the simulator and the server.
. "$SRC_DIR/tests/e2e/menu_station.bash"
UNIT="$SRC_DIR/dist/systemd/fwymap-kiosk.service"
SESSION="$SRC_DIR/dist/kiosk/fwymap-kiosk-session"

command -v systemd-analyze >/dev/null || { echo "SKIP: systemd-analyze is not installed"; exit 0; }
command -v xinit >/dev/null || { echo "SKIP: xinit is not installed"; exit 0; }
# The unit as installed, its session script where this tree has it.
sed "s|/usr/local/bin/fwymap-kiosk-session|$SESSION|" "$UNIT" > "$work/fwymap-kiosk.service"
systemd-analyze verify "$work/fwymap-kiosk.service" > "$work/verify.out" 2>&1 ||
  fail "systemd-analyze verify: $(cat "$work/verify.out")"
[ ! -s "$work/verify.out" ] || fail "systemd-analyze verify says: $(cat "$work/verify.out")"
grep -qx 'Restart=always' "$UNIT" || fail "the unit does not restart the station"
grep -q '^ExecStart=/usr/bin/xinit /usr/local/bin/fwymap-kiosk-session -- ' "$UNIT" ||
  fail "the unit does not start the session through xinit"
echo "ok   the unit verifies"

# No station directory: said, and the session ends at once.
out=$(FWYMAP_STATION="$work/none" sh "$SESSION" 2>&1) && fail "a session without a station ran"
[ "$out" = "fwymap-kiosk-session: no station directory $work/none" ] || fail "the session said: $out"

# The unit's sandbox: far below systemd's defaults (9.2 of 10 exposed).
if systemd-analyze security --help 2>/dev/null | grep -q -- --offline; then
  (cd "$work" && systemd-analyze security --offline=true --threshold=40 fwymap-kiosk.service) > "$work/security.out" 2>&1 ||
    fail "the unit is exposed: $(tail -1 "$work/security.out")"
  echo "ok   $(tail -1 "$work/security.out")"
fi

# The session under xinit, as the unit runs it and, where this test runs as
# root, in the unit's sandbox (tests/e2e/lib/unit_sandbox.py: its files,
# devices, umask, privileges and address families; the test's files, under
# /tmp, kept in sight read-only); a stand-in fetch program in the station
# answers at once, so that the station can be closed soon.
mouse_field Y
instant_fetch
printf 'kiosk = on\r\nrefresh_minutes = 5\r\n' > "$station/FWYMAP.CFG"
n=""
for candidate in $(seq 180 260); do
  [ -e "/tmp/.X$candidate-lock" ] || [ -e "/tmp/.X11-unix/X$candidate" ] || { n=$candidate; break; }
done
[ -n "$n" ] || fail "no free display number"
sandbox=()
if [ "$(id -u)" = 0 ]; then
  sed "s|/home/kiosk/station|$station|" "$work/fwymap-kiosk.service" > "$work/sandboxed.service"
  sandbox=(python3 "$SRC_DIR/tests/e2e/lib/unit_sandbox.py" --keep "$work" "$work/sandboxed.service" --)
  # The server's lock in the private /tmp is unseen by others: one here
  # keeps the number from the tests beside this one.
  echo "$$" > "/tmp/.X$n-lock"
  trap 'rm -f "/tmp/.X$n-lock"; stop_app; stop_xvfb; rm -rf "$work"' EXIT
else
  echo "note: not root, so the session runs without the unit's sandbox"
fi
(cd "$work" && exec "${sandbox[@]}" env FWYMAP_STATION="$station" FWYMAP_SIMULATOR=1 \
   PATH="$BIN_DIR/fwymap:$BIN_DIR/halvidor:$BIN_DIR/tools/modemsim:$work/bin:$PATH" \
   xinit "$SESSION" -- "$(command -v Xvfb)" ":$n" -screen 0 1920x1080x24 -nolisten tcp \
   >"$work/xinit.out" 2>&1) &
app=$!
export DISPLAY=":$n"
window=""
for _ in $(seq 200); do
  window=$(xdotool search --name Pelorix 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || fail "xinit ended: $(cat "$work/xinit.out")"
  sleep 0.1
done
[ -n "$window" ] || fail "the session opened no window"
# The area map, on the whole display: the ocean at the picture's bottom-left corner.
for _ in $(seq 100); do
  import -window root "$work/session.png"
  [ "$(pixels "$work/session.png" 244 1075 239 1075 960 540)" = "0000AA 000000 000000" ] && break
  sleep 0.2
done
keep session
[ "$(pixels "$work/session.png" 244 1075 239 1075)" = "0000AA 000000" ] || fail "no area map on the display"
[ -L "$station/COM1" ] || fail "the simulator linked no COM1"
# A close request is a stray press on a wall display: the station stays.
station_pid=$(xdotool getwindowpid "$window") || fail "the window names no process"
close_window
sleep 2
kill -0 "$app" 2>/dev/null || fail "a close request ended the session"
import -window root "$work/after-close.png"
[ "$(pixels "$work/after-close.png" 244 1075)" = "0000AA" ] || fail "no area map after a close request"
# Stopping the unit ends the station, and the session with it.
kill -TERM "$station_pid"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "xinit still runs after the station ended"
wait "$app" || true
app=""
for _ in $(seq 50); do [ -L "$station/COM1" ] || break; sleep 0.1; done
[ ! -L "$station/COM1" ] || fail "the simulator still runs after the session ended"
echo "kiosk start: ok"
