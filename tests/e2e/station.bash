# Sourced by the station_*.sh tests: the whole station as a user meets it.
# fwymap in a real window under Xvfb, the real fetch program, and the modem
# simulator on COM1 of a station directory made from data/, all started from
# one shell under libfaketime so that their clocks agree and run ten times
# fast. The menu tests' helpers (keys, clicks, Print Screen shots, pixels,
# text read back) come with menu_station.bash. Set STATION_SHOTS to a directory to keep the
# shots that were looked at.
MENU_SHOTS=${STATION_SHOTS:-}
. "$SRC_DIR/tests/e2e/menu_station.bash"

MODEMSIM="$BIN_DIR/tools/modemsim/modemsim"
HALVIDOR="$BIN_DIR/halvidor/halvidor"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
SPEEDUP=10
[ -x "$MODEMSIM" ] || { echo "FAIL: $MODEMSIM is not built"; exit 1; }
[ -x "$HALVIDOR" ] || { echo "FAIL: $HALVIDOR is not built"; exit 1; }
[ -r "$FAKETIME_LIB" ] || { echo "SKIP: libfaketime is not installed ($FAKETIME_LIB)"; exit 0; }
# The station's zone is named by menu_station.bash (the tests read its clock
# back in it).
# The station's clock starts at the machine's time when the station starts,
# or at PELORIX_TEST_START ("YYYY-MM-DD HH:MM:SS", scripts/any-hour.sh tries
# awkward hours so), and runs ten times fast; every program the station
# starts goes on from its parent's time instead of starting again at the
# start time.
STATION_CLOCK=""
# The sanitizer runtime would insist on coming before libfaketime.
[ "${SANITIZED:-0}" = 1 ] && export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"

launcher="" fwymap_pid="" sim_pid=""
trap 's=$? c=$BASH_COMMAND; say_end "$s" "$c"; stop_station; [ -z "${XVFB_PID:-}" ] || stop_xvfb; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  local f
  for f in "$work/fwymap.err" "$work/modemsim.err" "$station/BREVANOR.MSG" "$station/HALVIDOR.LOG"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tr -d '\r' < "$f" | cut -c1-160 | tail -n 30; }
  done
  exit 1
}

# The settings record with byte 36, the mouse field, as given (Y or N).
settings() { mouse_field "$1"; }

# start_station [MODEMSIM OPTION...]: the simulator and fwymap, started as
# the run command starts them, from one shell under libfaketime; when
# fwymap ends, that shell stops the simulator. The window's scale is 1
# unless STATION_SCALE says otherwise (empty: none given).
start_station() {
  start_xvfb
  rm -f "$station/COM1" "$work/fwymap.pid" "$work/sim.pid" "$work/fwymap.status"
  STATION_CLOCK="@${PELORIX_TEST_START:-$(date '+%Y-%m-%d %H:%M:%S')} x$SPEEDUP"
  # libfaketime names the shared clock after the process that makes it; one
  # left behind in /dev/shm by an earlier process of the same id keeps it
  # from being made, and the station's shell ends at once (75): a new shell
  # has another id.
  local try
  for try in 1 2 3 4 5; do
    launch_station "$@"
    for _ in $(seq 200); do
      [ -s "$work/fwymap.pid" ] && break
      kill -0 "$launcher" 2>/dev/null || break
      sleep 0.05
    done
    [ -s "$work/fwymap.pid" ] && break
    local status=0
    wait "$launcher" || status=$?
    launcher=""
    [ "$status" = 75 ] || fail "the station's shell ended with $status before fwymap started"
  done
  [ -s "$work/fwymap.pid" ] || fail "libfaketime could not share the station's clock in 5 starts"
  fwymap_pid=$(cat "$work/fwymap.pid")
  sim_pid=$(cat "$work/sim.pid")
  # A loaded machine may take a while; a fwymap that has ended will not.
  window=""
  for _ in $(seq 600); do
    window=$(xdotool search --name Pelorix 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$fwymap_pid" 2>/dev/null || fail "fwymap ended without a window"
    sleep 0.05
  done
  [ -n "$window" ] || fail "fwymap opened no window on $DISPLAY"
  for _ in $(seq 100); do [ -L "$station/COM1" ] && return 0; sleep 0.05; done
  fail "the simulator linked no COM1"
}

# launch_station [MODEMSIM OPTION...]: the station's shell, in $launcher.
launch_station() {
  # The station's clock is its own, never one the test's shell shares.
  (cd "$station" && exec env -u FAKETIME_SHARED PATH="$work/bin:$BIN_DIR/halvidor:$PATH" PELORIX_SCALE="${STATION_SCALE-1}" \
     PELORIX_SCREENSHOT_DIR="$shots" LD_PRELOAD="$FAKETIME_LIB" FAKETIME="$STATION_CLOCK" FAKETIME_DONT_RESET=1 \
     WORK="$work" MODEMSIM="$MODEMSIM" FWYMAP="$FWYMAP" bash -c '
       [ -n "$FAKETIME_SHARED" ] || exit 75
       echo "$FAKETIME_SHARED" > "$WORK/faketime.shared"
       "$MODEMSIM" -q "$@" </dev/null >/dev/null 2>"$WORK/modemsim.err" &
       sim=$!
       echo $sim > "$WORK/sim.pid"
       "$FWYMAP" </dev/null >"$WORK/fwymap.out" 2>"$WORK/fwymap.err" &
       echo $! > "$WORK/fwymap.pid"
       status=0
       wait $! || status=$?
       echo $status > "$WORK/fwymap.status"
       kill $sim
       wait $sim
       exit $status' launcher "$@") &
  launcher=$!
}

# A fetch program that never ends: it opens the port, starts a process of
# its own, writes both their ids into $work/hang.pids and waits for ever.
hanging_fetch() {
  cat > "$work/bin/halvidor" <<'EOF2'
#!/bin/bash
exec 3<>COM1
sleep 100000 &
echo "$$ $!" > "$WORK/hang.pids"
wait
EOF2
  chmod +x "$work/bin/halvidor"
}

# libfaketime's shared clock of the station (a semaphore and a memory
# segment), which it leaves behind when preloaded without its wrapper.
remove_shared_clock() {
  local name
  [ -s "$work/faketime.shared" ] || return 0
  for name in $(cat "$work/faketime.shared"); do
    case $name in
      /faketime_sem_*) rm -f "/dev/shm/sem.${name#/}" ;;
      /faketime_shm_*) rm -f "/dev/shm/${name#/}" ;;
    esac
  done
}

# Ends what is still running: fwymap first, so that its shell stops the
# simulator.
stop_station() {
  [ -n "$launcher" ] || return 0
  # fwymap and the simulator are the station's shell's children and reaped
  # by it: once that shell has gone, their ids may name anybody's process.
  if kill -0 "$launcher" 2>/dev/null; then
    [ -z "$fwymap_pid" ] || kill "$fwymap_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.05; done
  fi
  if kill -0 "$launcher" 2>/dev/null; then
    [ -z "$fwymap_pid" ] || kill -KILL "$fwymap_pid" 2>/dev/null || true
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  fi
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  launcher=""
  remove_shared_clock
}
stop_app() { stop_station; }

# Exit chosen: fwymap ends by itself with 0, and the simulator is stopped
# and has taken its link away.
expect_station_end() {
  for _ in $(seq 200); do kill -0 "$fwymap_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$fwymap_pid" 2>/dev/null && fail "fwymap still runs"
  for _ in $(seq 100); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$sim_pid" 2>/dev/null && fail "the simulator still runs"
  kill -0 "$launcher" 2>/dev/null && fail "the station's shell still runs"
  local status=0
  wait "$launcher" || status=$?
  launcher=""
  remove_shared_clock
  [ "$(cat "$work/fwymap.status")" = 0 ] || fail "fwymap ended with $(cat "$work/fwymap.status")"
  [ "$status" = 0 ] || fail "the station's shell ended with $status"
  [ ! -e "$station/COM1" ] || fail "COM1 is still linked"
  [ ! -s "$work/fwymap.err" ] || fail "fwymap printed messages"
  [ ! -s "$work/modemsim.err" ] || fail "the simulator printed messages"
}

# The station's clock (the simulator's and the fetch program's too), as
# date +FORMAT prints it.
station_time() {
  FAKETIME_SHARED=$(cat "$work/faketime.shared") LD_PRELOAD="$FAKETIME_LIB" \
    FAKETIME="$STATION_CLOCK" FAKETIME_DONT_RESET=1 date "+$1"
}

# write_speeds SHIFT: a detector speeds file for the simulator, and the
# status text it makes in $work/expected.sta. Each tile of 7 km of the
# region gets one class (SHIFT turns every tile to a later one), so that
# neighbouring detectors mostly share it: fast, medium, slow, incident, or
# no data.
write_speeds() {
  python3 - "$station/Sensor.utm" "$work/speeds.txt" "$work/expected.sta" "$1" <<'PY'
import sys
sensor, speeds_path, expected_path, shift = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
speeds = {0: "60 0", 1: "28 0", 2: "10 0", 3: "10 1", 4: "- 0"}
states, lines = [], []
index = 0
for line in open(sensor, encoding="latin-1"):
    if line.startswith("END"):
        break
    index += 1
    if line[10:12] == ",,":
        k = index % 5
    else:
        k = (int(float(line[15:21])) // 7000 + int(line[32:39]) // 7000 + shift) % 5
    lines.append("%d %s\n" % (index, speeds[k]))
    states.append("0123-"[k])
open(speeds_path, "w").write("".join(lines))
open(expected_path, "w").write("".join(states))
PY
}

# check_marks STATES SHOT BEFORE|- WHERE [ROW,COLUMN,LENGTH ...]: the
# detector marks of the states file STATES on SHOT, the area map (WHERE
# "area") or the zoom view a pick at pixel X, Y opened ("zoom:X,Y"); the
# cells listed were written over the marks.
check_marks() {
  station_py marks "$station" "$@" || fail "$(basename "$2"): detector marks"
}

# Cells the area map writes over the marks after its plot, in mouse
# operation and in keyboard operation (the marker at its starting cell); and
# those the zoom view writes over them (the legend box too).
AFTER_PLOT_CELLS="10,2,14 11,2,13 4,55,18 5,69,5"
MOUSE_PROMPT_CELLS="26,2,22 27,2,24 28,2,25"
KEYBOARD_PROMPT_CELLS="26,2,29 27,2,33 28,2,25 13,40,1"
ZOOM_CELLS="4,55,18 5,69,5 27,2,35 26,2,23 23,68,13 24,68,13 25,68,13 26,68,13 27,68,13 28,68,13 29,68,13"
MOUSE_PROMPTS=("26|2|Press Enter to Refresh" "27|2|      Left Mouse to zoom" "28|2|      Right Mouse to exit")
KEYBOARD_PROMPTS=("26|2|Enter to Refresh, Esc to exit" "27|2|Use arrow keys to move to a point"
                  "28|2|    and press F10 to zoom")

# wait_fetch NAME PROMPTS...: a fetch, from "PLEASE WAIT" and "  DIALING" on
# the drawn map (kept as NAME-fetching.png; a function during_fetch, when
# there is one, runs then, as a user's hand meanwhile) to the plot: the status rows
# cleared, "Last Update: " (its time in $last_update, one of the minutes the
# fetch lasted, and another than the one before) and the prompts of the
# wait (kept as NAME.png). The fetch ended OK with the states of the speeds
# file.
wait_fetch() {
  local name=$1 from before=${last_update:-}
  shift
  from=$(station_time %s)
  wait_texts "$name-fetching" "10|2|PLEASE WAIT" "11|2|  DIALING"
  [ "$(type -t during_fetch)" != function ] || during_fetch
  wait_texts "$name" "10|2|              " "11|2|             " "4|55|Last Update: " "5|55|Current Time: " "$@"
  last_update=$(text_at "$work/$name.png" 4 68 5)
  local t now minutes=""
  now=$(station_time %s)
  for ((t = from; t <= now; t += 60)); do minutes="$minutes $(date -d "@$t" +%H:%M)"; done
  minutes="$minutes $(date -d "@$now" +%H:%M)"
  case " $minutes " in
    *" $last_update "*) ;;
    *) fail "$name: Last Update \"$last_update\" is none of the minutes of the fetch:$minutes" ;;
  esac
  [ "$last_update" != "$before" ] || fail "$name: Last Update still shows $before"
  expect_clock "$work/$name.png"
  grep -q "^.\{20\}OK" "$station/BREVANOR.MSG" || fail "$name: the fetch did not end OK"
  cmp -s <(tr -d '\r\n' < "$station/SENSOR.STA") "$work/expected.sta" ||
    fail "$name: SENSOR.STA does not hold the states of the speeds file"
}

# expect_clock SHOT: the time at row 5, column 69, refreshed every minute,
# shows the station's clock of the last minute or so.
expect_clock() {
  local shown now d minutes=""
  shown=$(text_at "$1" 5 69 5)
  now=$(station_time %s)
  for d in 0 20 40 60 80; do minutes="$minutes $(date -d "@$((now - d))" +%H:%M)"; done
  case " $minutes " in
    *" $shown "*) ;;
    *) fail "$(basename "$1"): the clock shows \"$shown\", the station's time is $(date -d "@$now" +%H:%M:%S)" ;;
  esac
}

# Waits until the station's clock shows another minute than HH:MM, so that
# the next fetch shows a new time.
wait_minute_after() {
  for _ in $(seq 200); do
    [ "$(station_time %H:%M)" != "$1" ] && return 0
    sleep 0.05
  done
  fail "the station's clock stands still at $1"
}

# expect_zoom_view SHOT X,Y PROMPT [STATES]: the zoom view a pick at pixel
# X, Y of the area map opened: its title, times, legend box and texts, the
# prompt, and the detector marks of the zoom window (the states of the
# speeds file unless told).
expect_zoom_view() {
  local file=$1 pick=$2 prompt=$3 states=${4:-$work/expected.sta} got
  expect_texts "$file" "2|40|Brevanor Ostrel Freeway Status Map" "4|55|Last Update: $last_update" \
    "5|55|Current Time: " "24|72|>35 MPH" "25|72|(20-35)" "26|72|<20 MPH" "27|72|Possible" \
    "28|72|Incident" "$prompt"
  # The clock, while the station runs.
  [ -z "$launcher" ] || expect_clock "$file"
  # The yellow legend box (542,28)-(640,116), y upward, and its green disc.
  got=$(pixels "$file" 541 400 639 400 590 363 590 451 551 375)
  [ "$got" = "FFFF55 FFFF55 FFFF55 FFFF55 00AA00" ] ||
    fail "$(basename "$file"): legend box and disc pixels $got"
  check_marks "$states" "$file" - "zoom:$pick" $ZOOM_CELLS
}

# The area map is back from the zoom view, drawn again and plotted from the
# states in memory: no fetch ran (the fetch program's log is as it was) and
# "Last Update: " keeps its time.
expect_back_on_map() {
  local name=$1 log=$2
  shift 2
  wait_texts "$name" "4|55|Last Update: $last_update" "10|2|              " "$@"
  cmp -s "$log" "$station/HALVIDOR.LOG" || fail "$name: a fetch ran on the way back from the zoom view"
}

# press BUTTON X Y: a click of a mouse button at pixel X, Y of the window,
# by the hand of the test (HAND, see menu_station.bash).
press() {
  xdotool mousemove --window "$window" "$2" "$3"
  sleep 0.1
  click "$1"
  sleep 0.1
}

# marker_box SHOT ROW COLUMN: the pixels of the marker box of that cell
# (8C-12, 480-16R)-(8C+4, 496-16R), y upward, one line.
marker_box() {
  local row=$2 column=$3 x y points=""
  local left=$((((8 * column - 12) * 639 + 320) / 640)) right=$((((8 * column + 4) * 639 + 320) / 640))
  local top=$((((16 * row - 16) * 479 + 240) / 480)) bottom=$(((16 * row * 479 + 240) / 480))
  for ((y = top; y <= bottom; y++)); do
    for ((x = left; x <= right; x++)); do points="$points $x $y"; done
  done
  pixels "$1" $points
}
