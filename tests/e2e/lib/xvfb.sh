# Sourced by whole-program tests that need a real window: starts Xvfb on a
# free display and stops it (and what the test started) on exit.
# The window system's own libraries (D-Bus, drivers loaded and unloaded by
# SDL) leave allocations LeakSanitizer cannot attribute; leaks of the
# station's code are checked by the unit tests on the memory screen.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

start_xvfb() {
  # The server picks a free display itself, so tests running side by side never collide.
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local n=""
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
}
stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
}
# Waits until a window with this name is mapped.
wait_window() {
  for _ in $(seq 200); do xdotool search --name "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "no window named $1" >&2
  return 1
}
# The screen of the next start_xvfb, WIDTHxHEIGHT (1024x768 unless set).
xvfb_screen() { export XVFB_SCREEN=$1; }
