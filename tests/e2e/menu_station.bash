# Sourced by the menu_*.sh tests: a station directory from data/, fwymap in a
# real window under Xvfb, and helpers that press keys, click, wait for the
# screen through Print Screen shots, read its text back, and look at the
# window itself for the pointer. Set MENU_SHOTS to a directory to keep the
# shots that were looked at.
set -euo pipefail
. "$SRC_DIR/tests/e2e/lib/xvfb.sh"
# The station's zone is UTC, whatever the machine's, unless the run names
# another (scripts/any-hour.sh tries zones so): in a zone with summer time,
# a data centre's stamp of the hour that comes twice in autumn has two
# readings.
export TZ=${PELORIX_TEST_ZONE:-UTC}

FWYMAP="$BIN_DIR/fwymap/fwymap"
PICEM="$BIN_DIR/tools/picem/picem"
PNGPIXEL="$BIN_DIR/tests/pngpixel"
for program in "$FWYMAP" "$PICEM" "$PNGPIXEL"; do
  [ -x "$program" ] || { echo "FAIL: $program is not built"; exit 1; }
done
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 0; }

work=$(mktemp -d)
station="$work/station"
shots="$work/shots"
kept=${MENU_SHOTS:-}
mkdir -p "$station" "$shots" "$work/bin"
cp "$SRC_DIR"/data/* "$station"/
app=""
# A test ended by a failing command (set -e) names it, as fail names its
# reason; call as the first thing of the exit trap: s=$? c=$BASH_COMMAND.
say_end() { [ "$1" = 0 ] || case $2 in exit*) ;; *) echo "FAIL: ended with status $1 by: $2" ;; esac; }
trap 's=$? c=$BASH_COMMAND; say_end "$s" "$c"; stop_app; stop_xvfb; rm -rf "$work"' EXIT

# The viewer, written down each time the station runs it.
cat > "$work/bin/picem" <<EOF
#!/bin/sh
echo "\$@" >> "$work/picem.log"
exec "$PICEM" "\$@"
EOF
chmod +x "$work/bin/picem"

fail() {
  echo "FAIL: $*"
  [ -s "$work/fwymap.err" ] && { echo "--- fwymap's messages"; cat "$work/fwymap.err"; }
  exit 1
}

# instant_fetch: a stand-in fetch program in the station directory that
# answers at once: an "OK" line and the detector states 0, 1, 2, 3, - in turn.
instant_fetch() {
  local detectors
  detectors=$(grep -vc '^END' "$station/Sensor.utm")
  cat > "$station/halvidor" <<EOF
#!/bin/sh
printf '%-8s %s OK%52s\r\n' "\$(date +%H:%M:%S)" "\$(date +%m-%d-%Y)" "" > BREVANOR.MSG
awk -v n=$detectors 'BEGIN { s = ""; for (i = 0; i < n; i++) s = s substr("0123-", i % 5 + 1, 1); printf "%s\r\n", s }' > SENSOR.STA
EOF
  chmod +x "$station/halvidor"
}

# mouse_field Y|N: byte 36 of the settings record, mouse or keyboard operation.
mouse_field() {
  printf 'COM12400    555 0147         FWY001%s' "$1" > "$station/BREVANOR.INI"
}

# start_app [NAME=VALUE ...]: fwymap in its window, with these settings of
# the PC (PELORIX_*) too. With PELORIX_TEST_START ("YYYY-MM-DD HH:MM:SS",
# as scripts/any-hour.sh gives it) its clock, and that of what it runs,
# starts there.
start_app() {
  start_xvfb
  local clock=()
  [ -z "${PELORIX_TEST_START:-}" ] || clock=(-u FAKETIME_SHARED LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
                                           FAKETIME="@$PELORIX_TEST_START" FAKETIME_DONT_RESET=1
                                           ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}")
  (cd "$station" && PATH="$work/bin:$BIN_DIR/halvidor:$PATH" PELORIX_SCALE=1 \
     PELORIX_SCREENSHOT_DIR="$shots" exec env "${clock[@]}" "$@" "$FWYMAP" </dev/null >"$work/fwymap.out" 2>"$work/fwymap.err") &
  app=$!
  # A loaded machine may take a while (as the station tests allow, 30 s on
  # the clock); a fwymap that has ended will not.
  window=""
  local until=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$until" ]; do
    window=$(xdotool search --name Pelorix 2>/dev/null | head -1) || true
    [ -n "$window" ] && return 0
    kill -0 "$app" 2>/dev/null || fail "fwymap ended without a window"
    sleep 0.05
  done
  fail "fwymap opened no window on $DISPLAY in 30 s; fwymap: $(app_state)"
}

# A program blocked inside the window system (waiting for an event of the
# window manager that never comes) does not end on SIGTERM: after 5 s it is
# killed, and said so, never waited on for ever.
stop_app() {
  [ -n "$app" ] || return 0
  kill "$app" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app" 2>/dev/null; then
    echo "note: fwymap did not end on SIGTERM within 5 s ($(app_state)); killed" >&2
    kill -KILL "$app" 2>/dev/null || true
  fi
  wait "$app" 2>/dev/null || true
  forget_clock "$app"
  app=""
}

# fwymap given a clock of its own makes libfaketime's shared clock, named
# after its id, and leaves it in /dev/shm, where it would keep a later
# process of that id from making its own.
forget_clock() { [ -z "${PELORIX_TEST_START:-}" ] || rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"; }

# app_state: what the program is doing, for a message: its state and the
# kernel's wait channel, and the children it waits on.
app_state() {
  local stat children
  stat=$(cat "/proc/$app/stat" 2>/dev/null) || { echo "ended"; return 0; }
  stat=${stat##*) }
  children=$(ps -o comm= --ppid "$app" 2>/dev/null | tr '\n' ' ')
  echo "state ${stat%% *}, waiting in $(cat "/proc/$app/wchan" 2>/dev/null || echo '?')${children:+, children: $children}"
}

# Waits for the program to end by itself; its exit code in $app_status.
wait_app_end() {
  for _ in $(seq 400); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$app" 2>/dev/null && fail "the program did not end"
  app_status=0
  wait "$app" || app_status=$?
  forget_clock "$app"
  app=""
}

key() { xdotool key --window "$window" "$@"; sleep 0.15; }

# The hand that clicks: "tap" presses and lets go at once (xdotool click: a
# touchpad tap, a quick finger), so both come between two looks of the
# station at the buttons; "held" holds the button 150 ms, as a slow hand
# does. Each test that clicks runs with both.
HAND=${HAND:-tap}
case $HAND in tap|held) ;; *) echo "FAIL: HAND is tap or held, not $HAND"; exit 1 ;; esac

# click BUTTON: a click of the button where the pointer is, by the hand.
click() {
  if [ "$HAND" = held ]; then
    xdotool mousedown "$1"
    sleep 0.15
    xdotool mouseup "$1"
  else
    xdotool click "$1"
  fi
}

# A click of the left button on a text cell (row, column from 0) of the
# 80 x 25 screen, shown at scale 1 between black bands of 40 pixels.
click_cell() {
  xdotool mousemove --window "$window" $(($2 * 8 + 4)) $((40 + $1 * 16 + 8))
  sleep 0.1
  click 1
  sleep 0.15
}

# The right button over the middle of the window.
right_click() {
  xdotool mousemove --window "$window" 320 240
  sleep 0.1
  click 3
  sleep 0.15
}

# Asks the window manager's way for the window to close (WM_DELETE_WINDOW).
close_window() {
  python3 - "$window" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
w = int(sys.argv[1])
e = ClientMessage()
e.type = 33  # ClientMessage
e.window = w
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}

# shot FILE: Print Screen, and the frame saved by the program as FILE.
shot() {
  local before after
  before=$(ls "$shots" | wc -l)
  xdotool key --window "$window" Print
  for _ in $(seq 200); do
    after=$(ls "$shots" | wc -l)
    [ "$after" -gt "$before" ] && break
    sleep 0.02
  done
  [ "$after" -gt "$before" ] || fail "Print Screen saved nothing"
  local newest
  newest=$(ls -t "$shots" | head -1)
  sleep 0.05  # written whole
  mv "$shots/$newest" "$1"
}

# window_shot NAME: the window itself as NAME.png, with the pointer, which
# is drawn over the picture and never into the frame that shot saves.
window_shot() { import -window "$window" "$work/$1.png"; keep "$1"; }

# expect_pointer NAME X Y: the pointer moved to pixel X, Y of the window
# shows there: the black edge of the arrow at its tip, white inside it.
expect_pointer() {
  local name=$1 x=$2 y=$3 got=""
  xdotool mousemove --window "$window" "$x" "$y"
  for _ in $(seq 50); do
    window_shot "$name"
    got=$(pixels "$work/$name.png" "$x" "$y" $((x + 1)) $((y + 2)) $((x + 2)) $((y + 5)) $((x + 4)) $((y + 9)))
    [ "$got" = "000000 FFFFFF FFFFFF FFFFFF" ] && return 0
    sleep 0.1
  done
  fail "$name: no pointer at $x, $y of the window (pixels $got)"
}

# pixels FILE X Y ...: the colours there, one line.
pixels() { "$PNGPIXEL" "$@" | tr '\n' ' ' | sed 's/ $//'; }

# wait_screen NAME "X Y ..." "COLOURS": shots until the pixels are as given;
# the last one is kept as NAME.png.
wait_screen() {
  local name=$1 points=$2 want=$3 got=""
  for _ in $(seq 100); do
    shot "$work/$name.png"
    got=$(pixels "$work/$name.png" $points)
    [ "$got" = "$want" ] && { keep "$name"; return 0; }
    sleep 0.1
  done
  keep "$name"
  fail "$name: pixels $got, wanted $want"
}

keep() { [ -n "$kept" ] && mkdir -p "$kept" && cp "$work/$1.png" "$kept/$1.png"; return 0; }

# Shots of the screens by what a few pixels show. The menu: blue form,
# white buttons, 400 rows. The focus mark left of the focused button's
# caption, on its middle row: a dark pixel of it, for the button's top row.
MENU_POINTS="0 0 409 113 0 450"
MENU_COLOURS="0000AA FFFFFF outside"
mark_points() {
  local column
  case $1 in 7|11) column=51 ;; 15) column=52 ;; 19) column=55 ;; esac
  echo "$((column * 8 + 1)) $((($1 + 1) * 16 + 7))"
}
picture_shown() {
  # Mode 12 (480 rows), and not a blank screen.
  local got
  got=$(pixels "$1" 0 470 100 100 320 240 600 400 20 20)
  [ "${got%% *}" != "outside" ] && [ "$got" != "000000 000000 000000 000000 000000" ]
}
wait_picture() {
  for _ in $(seq 100); do
    shot "$work/$1.png"
    picture_shown "$work/$1.png" && { keep "$1"; return 0; }
    sleep 0.05
  done
  keep "$1"
  fail "$1: no picture on the screen"
}
picture_runs() { [ -f "$work/picem.log" ] && wc -l < "$work/picem.log" || echo 0; }

# The Python side: text of the screen's cells read back through the font,
# and the detector marks.
cat > "$work/station.py" <<'PY'
import math, re, struct, subprocess, sys

PNGPIXEL, SRC = sys.argv[1], sys.argv[2]
command, args = sys.argv[3], sys.argv[4:]

def cell_height(path):
    # The text cells of the shot's mode, by its height (the PNG header's).
    height = struct.unpack(">I", open(path, "rb").read(24)[20:24])[0]
    return {480: 16, 400: 16, 350: 14, 200: 8}[height]

def font(cell):
    source = open(SRC + "/platform/pc/font_cp437.cpp").read()
    body = source.split("kFont8x%d[256 * %d] = {" % (cell, cell), 1)[1].split("};", 1)[0]
    data = [int(b, 16) for b in re.findall(r"0x([0-9a-fA-F]{2})", body)]
    glyphs = {}
    # Printable ASCII first, so a blank reads as a blank.
    for code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
        glyphs.setdefault(tuple(data[code * cell:code * cell + cell]), code)
    return glyphs

def pixels(path, points):
    out = []
    for i in range(0, len(points), 4000):
        chunk = points[i:i + 4000]
        flat = [str(v) for p in chunk for v in p]
        text = subprocess.run([PNGPIXEL, path] + flat, check=True, capture_output=True, text=True).stdout
        out += text.split()
    return out

def cell_points(row, column, cell):
    # Cells of 8 x CELL pixels, rows and columns from 1.
    return [((column - 1) * 8 + x, (row - 1) * cell + y) for y in range(cell) for x in range(8)]

def read_text(path, row, column, length, fg, bg):
    cell_rows = cell_height(path)
    glyphs = font(cell_rows)
    points = []
    for c in range(column, column + length):
        points += cell_points(row, c, cell_rows)
    colours = pixels(path, points)
    text = ""
    size = 8 * cell_rows
    for i in range(length):
        cell = colours[i * size:(i + 1) * size]
        rows = []
        for y in range(cell_rows):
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
        code = glyphs.get(tuple(rows)) if len(rows) == cell_rows else None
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

def shapes(path, states, window, table, reference, skips, colours):
    """The shapes style: each detector's class read from three pixels of
    its mark, the centre C, the middle of the box's right edge E and a
    corner K, where no other mark and no text reaches them. Free flow is
    a ring (C ground, E lit, K as on REFERENCE, the screen without marks),
    medium speed a square (C ground, E and K lit), slow traffic a disc (C
    and E lit, K as on REFERENCE), an incident a cross (C and K lit, E
    ground). Lit: in the class's colour as COLOURS gives it for these
    pictures (in colour, in grey or as a colour-blind eye sees them), so
    a mark reads as its class by its colour and by its shape at once.
    Every mark read must read as its own class, and marks of each class
    on the screen must be read."""
    xmin, xmax, ymin, ymax = window
    rx = 240 * 640 / (xmax - xmin)
    reach = math.floor(rx + 0.5)
    places = []
    for k, (x, y) in enumerate(table):
        if xmin <= x <= xmax and ymin <= y <= ymax and states[k] in CLASS_COLOURS:
            places.append((k, round((x - xmin) * 639 / (xmax - xmin)), round((ymax - y) * 479 / (ymax - ymin))))
    order = {k: (states[k], k) for k, _, _ in places}
    cell = reach + 1
    near = {}
    for k, px, py in places:
        near.setdefault((px // cell, py // cell), []).append((k, px, py))

    def others(k, p, later_only):
        """Another mark whose box holds pixel P (drawn after mark K only)."""
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for j, qx, qy in near.get((p[0] // cell + dx, p[1] // cell + dy), []):
                    if j != k and max(abs(p[0] - qx), abs(p[1] - qy)) <= reach and \
                            (not later_only or order[j] > order[k]):
                        return True
        return False

    def text_cell(p):
        r0 = (p[1] // 16) * 16
        c0 = (p[0] // 8) * 8
        return (r0, c0)

    picture, before = {}, {}
    wanted = set()
    for k, px, py in places:
        wanted |= {(px, py), (px + reach, py)} | {(px + a, py + b) for a in (-reach, reach) for b in (-reach, reach)}
    wanted = sorted(p for p in wanted if 0 <= p[0] < 640 and 0 <= p[1] < 480)
    # A pixel whose text cell is as on REFERENCE shows no mark: text over it.
    cells = sorted({text_cell(p) for p in wanted})
    cell_points = [(c0 + x, r0 + y) for r0, c0 in cells for y in range(16) for x in range(8)]
    shot_cells = pixels(path, cell_points)
    ref_cells = pixels(reference, cell_points)
    same_cell = {}
    for i, (r0, c0) in enumerate(cells):
        same_cell[(r0, c0)] = shot_cells[i * 128:(i + 1) * 128] == ref_cells[i * 128:(i + 1) * 128]
    picture = dict(zip(wanted, pixels(path, wanted)))
    before = dict(zip(wanted, pixels(reference, wanted)))

    def lit(colour, k):
        return colour == colours[states[k]]

    def readable(k, p, later_only):
        return p in picture and not others(k, p, later_only) and not same_cell[text_cell(p)] and \
            not any(r0 <= p[1] < r1 and c0 <= p[0] < c1 for r0, r1, c0, c1 in skips)

    wrong, read = [], {s: 0 for s in "0123"}
    present = {states[k] for k, _, _ in places}
    for k, px, py in places:
        c, e = (px, py), (px + reach, py)
        if not (readable(k, c, True) and readable(k, e, True)):
            continue
        corners = [(px + a, py + b) for a in (-reach, reach) for b in (-reach, reach)]
        corners = [q for q in corners if readable(k, q, False) and not lit(before[q], k)]
        centre_lit, edge_lit = lit(picture[c], k), lit(picture[e], k)
        ground = all(picture[q] == "000000" for q in (c, e) if not lit(picture[q], k))
        if centre_lit and edge_lit:
            got = "2" if all(picture[q] == before[q] for q in corners) else "?"
        elif centre_lit:
            got = "3" if all(lit(picture[q], k) for q in corners) else "?"
        elif edge_lit:
            if not corners:
                got = states[k] if states[k] in "01" else "0 or 1"  # a ring or a square
            elif all(lit(picture[q], k) for q in corners):
                got = "1"
            elif all(picture[q] == before[q] for q in corners):
                got = "0"
            else:
                got = "?"
        else:
            got = "?"
        if not ground:
            got = "?"
        if got != states[k]:
            wrong.append("detector %d (state %s) at %d,%d reads as %s: C %s E %s corners %s" %
                         (k + 1, states[k], px, py, got, picture[c], picture[e],
                          [(picture[q], before[q]) for q in corners]))
        elif corners or states[k] in "23":
            read[states[k]] += 1
    print("%s: reach %d; read by their shapes: %s" % (path.rsplit("/", 1)[-1], reach,
                                                     ", ".join("%s %d" % (s, read[s]) for s in "0123")))
    missing = [s for s in sorted(present) if read[s] == 0]
    if wrong or missing:
        print("\n".join(wrong[:20]))
        if missing:
            print("no mark of class %s could be read" % ", ".join(missing))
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
elif command == "shapes":
    # STATION STATES SHOT REFERENCE COLOURS WHERE [ROW,COLUMN,LENGTH ...]:
    # as marks, for the shapes style; REFERENCE is the same screen without
    # marks, COLOURS the four classes' colours in these pictures (C0,C1,C2,C3).
    station, states, path, reference = args[0], open(args[1]).read().strip(), args[2], args[3]
    colours, where = dict(zip("0123", args[4].split(","))), args[5]
    area, table = region(station)
    window = area
    if where.startswith("zoom:"):
        x, y = [int(v) for v in where[5:].split(",")]
        window = zoom_window(area, table, x, y)
    shapes(path, states, window, table, reference, cells_to_pixels(args[6:]), colours)
PY
station_py() { python3 "$work/station.py" "$PNGPIXEL" "$SRC_DIR" "$@"; }

# text_at FILE ROW COLUMN LENGTH [FG BG]: the characters of those cells
# (rows and columns from 1, in the cells of the shot's mode; white on black
# unless told); "?" where no glyph of the font is, "<N>" for a character
# outside printable ASCII.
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

# expect_frame_fills FRAME SHOT AX AY AW AH: SHOT, a picture of the window
# or the display, shows the frame FRAME (a Print Screen shot, 640 x 480, or
# 640 x 400 in text mode, centred in height as the modes of fewer rows are)
# scaled into the 4:3 area AW x AH at AX, AY: the middle of each frame
# pixel of a grid has its colour (away from the pointer, kept at the
# middle of the bottom edge), and what lies beside the picture is black.
expect_frame_fills() {
  local frame=$1 file=$2 ax=$3 ay=$4 aw=$5 ah=$6 fx fy fh=480 at="" on="" want got
  [ "$(pixels "$frame" 0 479)" = outside ] && fh=400
  local py=$((ay + (480 - fh) / 2 * ah / 480)) ph=$((fh * ah / 480))
  for ((fy = 0; fy < fh; fy += 17)); do
    for ((fx = 0; fx < 640; fx += 13)); do
      [ $fx -ge 300 ] && [ $fx -le 350 ] && [ $fy -gt $((fh - 40)) ] && continue
      at="$at $fx $fy"
      on="$on $((ax + (2 * fx + 1) * aw / 1280)) $((py + (2 * fy + 1) * ph / (2 * fh)))"
    done
  done
  # The corners, at the picture's outermost window pixels.
  for fx in 0 639; do for fy in 0 $((fh - 1)); do
    at="$at $fx $fy"
    on="$on $((fx ? ax + aw - 1 : ax)) $((fy ? py + ph - 1 : py))"
  done; done
  want=$(pixels "$frame" $at)
  got=$(pixels "$file" $on)
  [ "$got" = "$want" ] || { paste <(echo $at | xargs -n2) <(echo $on | xargs -n2) <(echo $want | xargs -n1) <(echo $got | xargs -n1) | awk "\$5 != \$6" 2>/dev/null | head -5; fail "$(basename "$file"): the frame is not scaled into ${aw}x$ah+$ax+$ay"; }
  local beside=""
  [ "$ax" -gt 0 ] && beside="$beside $((ax - 1)) $((py + ph / 2)) $((ax + aw)) $((py + ph / 2))"
  [ "$py" -gt 0 ] && beside="$beside $((ax + aw / 2)) $((py - 1)) $((ax + aw / 2)) $((py + ph))"
  [ -z "$beside" ] || [ "$(pixels "$file" $beside | tr ' ' '\n' | sort -u)" = 000000 ] ||
    fail "$(basename "$file"): not black beside the picture: $(pixels "$file" $beside)"
}
