# Sourced by whole-program tests that need a real window: starts Xvfb on a
# free display and stops it (and what the test started) on exit.
start_xvfb() {
  local n
  for n in $(seq 101 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; [ -e "/tmp/.X11-unix/X$n" ] && sleep 0.2 && return 0; sleep 0.05; done
  echo "Xvfb did not start" >&2
  return 1
}
stop_xvfb() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null || true; }
# Waits until a window with this name is mapped.
wait_window() {
  for _ in $(seq 200); do xdotool search --name "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "no window named $1" >&2
  return 1
}
