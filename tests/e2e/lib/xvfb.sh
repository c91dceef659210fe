# Sourced by whole-program tests that need a real window: starts Xvfb on a
# free display and stops it, also when the test forgets to or is killed.
# The window system's own libraries (D-Bus, drivers loaded and unloaded by
# SDL) leave allocations LeakSanitizer cannot attribute; leaks of the
# station's code are checked by the unit tests on the memory screen.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# An Xvfb ends with the shell that started it, even when that shell is
# killed, where setpriv can ask the kernel for it.
if setpriv --pdeathsig TERM true 2>/dev/null; then XVFB_WITH_PARENT=(setpriv --pdeathsig TERM); else XVFB_WITH_PARENT=(); fi

# start_xvfb: a new server, DISPLAY set to it, and with WM set a window
# manager (openbox) on it. A server this shell started before is stopped
# first: nothing can find it once DISPLAY and XVFB_PID name the new one.
start_xvfb() {
  stop_xvfb
  # The server picks a free display itself, so tests running side by side never collide.
  # Without -noreset the server starts over whenever its last client leaves
  # (each look of a polling helper) and drops a client that connects in
  # that moment: the station's XOpenDisplay fails and SDL falls back to its
  # offscreen driver.
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "${XVFB_WITH_PARENT[@]}" Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local n=""
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; stop_xvfb; return 1; }
  export DISPLAY=":$n"
  [ -n "${WM:-}" ] || return 0
  # The manager ends with its server; it is ready once it has taken a
  # window of ours, not when it first names itself.
  openbox >/dev/null 2>"${WM_LOG:-/dev/null}" &
  WM_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  python3 "$(dirname "${BASH_SOURCE[0]}")/wm_ready.py" 10 && return 0
  echo "the window manager did not start" >&2
  return 1
}
# Stops the server start_xvfb started, if it still runs: 5 s after SIGTERM,
# SIGKILL.
stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  for _ in $(seq 100); do xvfb_running "$XVFB_PID" || break; sleep 0.05; done
  ! xvfb_running "$XVFB_PID" || kill -KILL "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}
# xvfb_running PID: the process is there and not a zombie waiting to be reaped.
xvfb_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# Waits until a window with this name is mapped.
wait_window() {
  for _ in $(seq 200); do xdotool search --name "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "no window named $1" >&2
  return 1
}
# The screen of the next start_xvfb, WIDTHxHEIGHT (1024x768 unless set).
xvfb_screen() { export XVFB_SCREEN=$1; }
