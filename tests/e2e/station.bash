# Sourced by the station_*.sh tests: the whole station as a user meets it.
# fwymap in a real window under Xvfb, the real fetch program, and the modem
# simulator on COM1 of a station directory made from data/, all started from
# one shell under libfaketime so that their clocks agree and run ten times
# fast. The menu tests' helpers (keys, clicks, Print Screen shots, pixels)
# come with menu_station.bash. Set STATION_SHOTS to a directory to keep the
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
# The station's clock in the zone given, UTC unless told (tests read it back).
export TZ=${TZ:-UTC}
# The sanitizer runtime would insist on coming before libfaketime.
[ "${SANITIZED:-0}" = 1 ] && export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"

launcher="" fwymap_pid="" sim_pid=""
trap 'stop_station; [ -z "${XVFB_PID:-}" ] || stop_xvfb; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  local f
  for f in "$work/fwymap.err" "$work/modemsim.err" "$station/BREVANOR.MSG" "$station/HALVIDOR.LOG"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tr -d '\r' < "$f" | cut -c1-160 | tail -n 30; }
  done
  exit 1
}

# The settings record with byte 36, the mouse field, as given (Y or N).
settings() {
  printf 'COM12400    555 0147         FWY001%s' "$1" > "$station/BREVANOR.INI"
}

# start_station [MODEMSIM OPTION...]: the simulator and fwymap, started as
# the run command starts them, from one shell under libfaketime; when
# fwymap ends, that shell stops the simulator.
start_station() {
  start_xvfb
  rm -f "$station/COM1" "$work/fwymap.pid" "$work/sim.pid" "$work/fwymap.status"
  (cd "$station" && exec env PATH="$work/bin:$BIN_DIR/halvidor:$PATH" PELORIX_SCALE=1 \
     PELORIX_SCREENSHOT_DIR="$shots" LD_PRELOAD="$FAKETIME_LIB" FAKETIME="+0 x$SPEEDUP" \
     WORK="$work" MODEMSIM="$MODEMSIM" FWYMAP="$FWYMAP" bash -c '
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
  for _ in $(seq 200); do [ -s "$work/fwymap.pid" ] && break; sleep 0.05; done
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
  [ -z "$fwymap_pid" ] || kill "$fwymap_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.05; done
  [ -z "$fwymap_pid" ] || kill -KILL "$fwymap_pid" 2>/dev/null || true
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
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
    FAKETIME="+0 x$SPEEDUP" date "+$1"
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

# The Python side: text of the screen's cells read back through the font,
# and the detector marks.
cat > "$work/station.py" <<'PY'
import math, re, subprocess, sys

PNGPIXEL, SRC = sys.argv[1], sys.argv[2]
command, args = sys.argv[3], sys.argv[4:]

def font():
    source = open(SRC + "/platform/font_cp437.cpp").read()
    body = source.split("kFont8x16[256 * 16] = {", 1)[1].split("};", 1)[0]
    data = [int(b, 16) for b in re.findall(r"0x([0-9a-fA-F]{2})", body)]
    glyphs = {}
    # Printable ASCII first, so a blank reads as a blank.
    for code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
        glyphs.setdefault(tuple(data[code * 16:code * 16 + 16]), code)
    return glyphs

def pixels(path, points):
    out = []
    for i in range(0, len(points), 4000):
        chunk = points[i:i + 4000]
        flat = [str(v) for p in chunk for v in p]
        text = subprocess.run([PNGPIXEL, path] + flat, check=True, capture_output=True, text=True).stdout
        out += text.split()
    return out

def cell_points(row, column):
    # Cells of 8 x 16 pixels, rows and columns from 1.
    return [((column - 1) * 8 + x, (row - 1) * 16 + y) for y in range(16) for x in range(8)]

def read_text(path, row, column, length, fg, bg):
    glyphs = font()
    points = []
    for c in range(column, column + length):
        points += cell_points(row, c)
    colours = pixels(path, points)
    text = ""
    for i in range(length):
        cell = colours[i * 128:(i + 1) * 128]
        rows = []
        for y in range(16):
            bits = 0
            for x in range(8):
                colour = cell[y * 8 + x]
                if colour == fg:
                    bits |= 0x80 >> x
                elif colour != bg:
                    bits = None
                    break
            if bits is None:
                break
            rows.append(bits)
        code = glyphs.get(tuple(rows)) if len(rows) == 16 else None
        if code is None:
            text += "?"
        elif 32 <= code < 127:
            text += chr(code)
        else:
            text += "<%d>" % code
    return text

CLASS_COLOURS = {"0": "00AA00", "1": "FFFF55", "2": "AA0000", "3": "FF55FF"}

def region(station):
    xmin, xmax, ymin, ymax = [float(v) for v in open(station + "/Xyminmax.txt").read().split(",")]
    table = []
    for line in open(station + "/Sensor.utm", encoding="latin-1"):
        if line.startswith("END"):
            break
        # A detector without a position lies at 0, 0, outside the region.
        table.append((0.0, 0) if line[10:12] == ",," else (float(line[15:21]), int(line[32:39])))
    return (xmin, xmax, ymin, ymax), table

def zoom_window(area, table, pixel_x, pixel_y):
    """The window of the zoom view that a pick at this pixel of the area
    map opens: a box of 100 x 100 pixels kept on the screen, its right and
    top edges moved onto the easternmost and northernmost detectors in it."""
    xmin, xmax, ymin, ymax = area
    yb = 480 - pixel_y
    y1, y2 = (0, 100) if yb - 50 <= 0 else (yb - 50, yb + 50)
    if y2 >= 480:
        y1, y2 = 380, 480
    x1, x2 = (0, 100) if pixel_x - 50 <= 0 else (pixel_x - 50, pixel_x + 50)
    if x2 >= 640:
        x1, x2 = 540, 640
    zx0, zx1 = xmin + x1 / 640 * (xmax - xmin), xmin + x2 / 640 * (xmax - xmin)
    zy0, zy1 = ymin + y1 / 480 * (ymax - ymin), ymin + y2 / 480 * (ymax - ymin)
    east = max([x for x, _ in table if zx0 <= x <= zx1], default=zx0)
    north = max([y for _, y in table if round(zy0) <= y <= zy1], default=round(zy0))
    return zx0, east, zy0, north

def marks(path, states, window, table, before, skips, tolerated):
    """Every detector with a state, inside the window, has its class colour
    at its centre, or the colour of a mark drawn after it over it (a higher
    class, or its own of a later detector), or one of the tolerated colours
    of texts written over the marks; one that no later mark reaches has its
    own. A detector without data is not drawn: its centre is as on BEFORE,
    where no mark of another lies near it."""
    xmin, xmax, ymin, ymax = window
    assert len(states) >= len(table), "fewer states than detectors"
    places = []
    for x, y in table:
        inside = xmin <= x <= xmax and ymin <= y <= ymax
        places.append((round((x - xmin) * 639 / (xmax - xmin)), round((ymax - y) * 479 / (ymax - ymin)))
                      if inside else None)
    # The marks' radius on the screen, and a pixel more for rounding.
    reach = 240 * 640 / (xmax - xmin) + 1.5
    cell = max(1, int(reach) + 1)
    later_marks = {}
    for k, q in enumerate(places):
        if q is not None and states[k] in CLASS_COLOURS:
            later_marks.setdefault((q[0] // cell, q[1] // cell), []).append(k)

    def covered(j, p):
        """Some mark drawn after detector J's reaches its centre: the passes
        go by class, and within one by the table's order."""
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for k in later_marks.get((p[0] // cell + dx, p[1] // cell + dy), []):
                    after = states[k] > states[j] or (states[k] == states[j] and k > j)
                    q = places[k]
                    if after and math.hypot(p[0] - q[0], p[1] - q[1]) <= reach:
                        return True
        return False

    def skipped(p):
        return any(r0 <= p[1] < r1 and c0 <= p[0] < c1 for r0, r1, c0, c1 in skips)

    shown = [(j, p) for j, p in enumerate(places) if p is not None and not skipped(p)]
    got = dict(zip([j for j, _ in shown], pixels(path, [p for _, p in shown])))
    old = dict(zip([j for j, _ in shown], pixels(before, [p for _, p in shown]))) if before else {}
    drawn = [places[j] for j, _ in shown if states[j] in CLASS_COLOURS]
    wrong, own, classed, clear, blank = [], 0, 0, 0, 0
    for j, p in shown:
        state = states[j]
        if state in CLASS_COLOURS:
            classed += 1
            own += got[j] == CLASS_COLOURS[state]
            if covered(j, p):
                allowed = [CLASS_COLOURS[s] for s in "0123" if s >= state] + tolerated
            else:
                clear += 1
                allowed = [CLASS_COLOURS[state]] + tolerated
            if got[j] not in allowed:
                wrong.append("detector %d (state %s) at %d,%d: %s" % (j + 1, state, p[0], p[1], got[j]))
        elif before:
            if any(math.hypot(p[0] - q[0], p[1] - q[1]) < 3 for q in drawn):
                continue
            blank += 1
            if got[j] != old[j]:
                wrong.append("detector %d without data at %d,%d: %s, before the plot %s"
                             % (j + 1, p[0], p[1], got[j], old[j]))
    print("%s: %d detectors with a state, %d in their own colour (%d that no later mark reaches); "
          "%d without data clear of marks" % (path.rsplit("/", 1)[-1], classed, own, clear, blank))
    if wrong:
        print("\n".join(wrong[:20]))
        sys.exit(1)
    if classed and not clear:
        print("no detector with a state is clear of the later marks")
        sys.exit(1)

def cells_to_pixels(items):
    skips = []
    for item in items:
        r, c, n = [int(v) for v in item.split(",")]
        skips.append(((r - 1) * 16, r * 16, (c - 1) * 8, (c + n - 1) * 8))
    return skips

if command == "text":
    path, row, column, length = args[0], int(args[1]), int(args[2]), int(args[3])
    fg = args[4] if len(args) > 4 else "FFFFFF"
    bg = args[5] if len(args) > 5 else "000000"
    print(read_text(path, row, column, length, fg, bg))
elif command == "texts":
    # SHOT "ROW|COLUMN|TEXT[|FG|BG]" ...: silent when every text is there.
    path, wrong = args[0], []
    for item in args[1:]:
        fields = item.split("|")
        row, column, want = int(fields[0]), int(fields[1]), fields[2]
        fg, bg = (fields[3], fields[4]) if len(fields) > 4 else ("FFFFFF", "000000")
        length = len(re.sub(r"<[0-9]+>", "x", want))
        got = read_text(path, row, column, length, fg, bg)
        if got != want:
            wrong.append('row %d, column %d reads "%s", wanted "%s"' % (row, column, got, want))
    print("; ".join(wrong))
    sys.exit(1 if wrong else 0)
elif command == "marks":
    # STATION STATES SHOT BEFORE|- WHERE [ROW,COLUMN,LENGTH ...]: WHERE is
    # "area" or "zoom:X,Y"; the cells are those written over the marks.
    station, states, path, before, where = args[0], open(args[1]).read().strip(), args[2], args[3], args[4]
    area, table = region(station)
    tolerated = []
    window = area
    if where.startswith("zoom:"):
        x, y = [int(v) for v in where[5:].split(",")]
        window = zoom_window(area, table, x, y)
        tolerated = ["FFFFFF", "000000"]  # the labels, written over the marks
    marks(path, states, window, table, None if before == "-" else before, cells_to_pixels(args[5:]), tolerated)
PY
station_py() { python3 "$work/station.py" "$PNGPIXEL" "$SRC_DIR" "$@"; }

# text_at FILE ROW COLUMN LENGTH [FG BG]: the characters of those cells
# (rows and columns from 1; white on black unless told); "?" where no glyph
# of the font is, "<N>" for a character outside printable ASCII.
text_at() { station_py text "$@"; }
# expect_texts SHOT "ROW|COLUMN|TEXT[|FG|BG]" ...: each text at its cell,
# in the manner of text_at.
expect_texts() {
  local file=$1 why
  shift
  why=$(station_py texts "$file" "$@") || fail "$(basename "$file"): $why"
}

# wait_texts NAME "ROW|COLUMN|TEXT[|FG|BG]" ...: shots until every text is
# there; the last one is kept as NAME.png.
wait_texts() {
  local name=$1 why=""
  shift
  for _ in $(seq 150); do
    shot "$work/$name.png"
    why=$(station_py texts "$work/$name.png" "$@") && { keep "$name"; return 0; }
    sleep 0.1
  done
  keep "$name"
  fail "$name: $why"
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
# the drawn map (kept as NAME-fetching.png) to the plot: the status rows
# cleared, "Last Update: " (its time in $last_update, one of the minutes the
# fetch lasted, and another than the one before) and the prompts of the
# wait (kept as NAME.png). The fetch ended OK with the states of the speeds
# file.
wait_fetch() {
  local name=$1 from before=${last_update:-}
  shift
  from=$(station_time %s)
  wait_texts "$name-fetching" "10|2|PLEASE WAIT" "11|2|  DIALING"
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

# press BUTTON X Y: a mouse button held a moment at pixel X, Y of the
# window, as a hand clicks.
press() {
  xdotool mousemove --window "$window" "$2" "$3"
  sleep 0.1
  xdotool mousedown "$1"
  sleep 0.15
  xdotool mouseup "$1"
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
