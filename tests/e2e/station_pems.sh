#!/usr/bin/env bash
# The data centre on real traffic: the simulator answers from a gzipped
# station 5-minute file of the detector system. The file holds the current
# interval, one before it and one after it, for the stations of the
# detector list and others; a mainline station's speed gives its class, an
# empty speed, nothing observed or no line of its own gives no data; ramp
# lines and a malformed line are passed over. A whole fetch plots the
# classes of the current interval.
. "$SRC_DIR/tests/e2e/station.bash"

settings Y
# The station's clock starts where station.bash starts it, in its zone.
start=$(date +%s)
[ -z "${PELORIX_TEST_START:-}" ] || start=$(date -d "$PELORIX_TEST_START" +%s)
python3 - "$station/Sensor.utm" "$work/day.txt" "$work/expected.sta" "$start" <<'PY'
import gzip, shutil, sys, time
sensor, path, expected_path, now = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
# The interval the fetch falls in (it starts within a minute or two of the
# station's time), one 15 minutes before it, one 30 minutes after it.
current = now - now % 300
def stamp(t):
    return time.strftime("%m/%d/%Y %H:%M:%S", time.localtime(t))
def line(t, station, speed, observed="100", lane_type="ML"):
    return "%s,%d,7,5,N,%s,0.4,30,%s,420,0.0731,%s,10,140,0.07,%s,1,10,140,0.07,%s,1,10,140,0.08,%s,1\n" % (
        stamp(t), station, lane_type, observed, speed, speed, speed, speed)
def number(code):
    return int(code[0], 16) * 100000 + int(code[1:])
lines, states = [], []
for index, text in enumerate(open(sensor, encoding="latin-1")):
    if text.startswith("END"):
        break
    station = number(text[4:10])
    k = (int(text[15:21]) // 7000 + int(text[32:39]) // 7000) % 6
    # Fast, medium, slow; speed unknown, nothing observed, no line at all.
    if k == 0: lines.append(line(current, station, "64.8"))
    if k == 1: lines.append(line(current, station, "27.3"))
    if k == 2: lines.append(line(current, station, "11.0"))
    if k == 3: lines.append(line(current, station, ""))
    if k == 4: lines.append(line(current, station, "58.0", observed="0"))
    states.append("012---"[k])
    # The other intervals class every station otherwise, a ramp beside it too.
    lines.append(line(current - 900, station, "11.0" if k == 0 else "64.8"))
    lines.append(line(current + 1800, station, "27.3" if k == 0 else "11.0"))
    lines.append(line(current, station, "5.0", lane_type="OR"))
    if index % 50 == 0:
        lines.append(line(current, 799999 - index, "5.0"))  # a station of no detector
lines.insert(len(lines) // 2, "%s,716272,7,91,E,ML,0.5\n" % stamp(current))  # cut short
open(path, "w").write("".join(lines))
with open(path, "rb") as plain, gzip.open(path + ".gz", "wb") as packed:
    shutil.copyfileobj(plain, packed)
open(expected_path, "w").write("".join(states))
PY
start_station --pems "$work/day.txt.gz"
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
wait_fetch area-map "${MOUSE_PROMPTS[@]}"
check_marks "$work/expected.sta" "$work/area-map.png" "$work/area-map-fetching.png" area \
  $AFTER_PLOT_CELLS $MOUSE_PROMPT_CELLS
grep -q '[012]' "$work/expected.sta" && grep -q -- '-' "$work/expected.sta" ||
  fail "the file gives no mix of classes and no data"

press 3 320 240
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
click_cell 20 58  # Exit
expect_station_end
echo "station on the detector system's traffic file: ok"
