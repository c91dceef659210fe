#!/bin/bash
# A whole fetch against the modem simulator on a pseudo-terminal linked as
# COM1: "OK", one status character per detector in SENSOR.STA, and the log
# entry by entry with the lengths of its waits.
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime

settings
sensors
start_sim
fetch
stop_sim
echo "fetch: real, user, system seconds at x$SPEEDUP: $run_times"

expect_outcome "OK          "
[ "$(wc -c < "$station/SENSOR.STA")" -eq $((detectors + 2)) ] ||
  fail "SENSOR.STA holds $(wc -c < "$station/SENSOR.STA") bytes for $detectors detectors"
grep -qaxE "[0123-]{$detectors}"$'\r' "$station/SENSOR.STA" || fail "SENSOR.STA is not one line of states"

entries=$(log_entries)
expected_head="** START HALVIDOR ** 
Open MODEM port: COM1:2400,n,8,1,rb4096
Start delay:  5 
End   delay. 
Command: ATDT555 0147     
Start delay:  30 
End   delay. 
Request data: FFWY001
Line input: ATDT555 0147     
Line input: 
Line input: <LF>CONNECT 2400
Message len=  $((detectors + 22))
Command mode: +++
Start delay:  2 
End   delay. 
Hangup: ATH
Start delay:  1 
End   delay. "
[ "$(head -n 18 <<< "$entries")" = "$expected_head" ] ||
  fail "log entries differ:
$(diff <(echo "$expected_head") <(head -n 18 <<< "$entries"))"

python3 - "$station" <<'PY' || fail "the log's waits, age lines or message line are wrong"
import datetime, re, sys
station = sys.argv[1]
log = open(station + "/HALVIDOR.LOG", "rb").read().decode("latin-1")[:-2].split("\r\n")
msg = open(station + "/BREVANOR.MSG", "rb").read().decode("latin-1")[:-2]
assert len(log) == 24, len(log)

def stamp(line):
    return datetime.datetime.strptime(line[:19], "%m-%d-%Y %H:%M:%S")

# Each wait lasts its seconds (to within a second of the clock's rounding).
for start, seconds in [(2, 5), (5, 30), (13, 2), (16, 1)]:
    took = (stamp(log[start + 1]) - stamp(log[start])).total_seconds()
    assert abs(took - seconds) <= 1, (log[start], log[start + 1], took)

date, time_field = log[18][:10], log[18][14:24]
assert re.fullmatch(r"\d\d-\d\d-\d{4}    \d\d:\d\d:\d\d[AP]M    \d\d {12}\d\d {12}\d\d", log[18]), log[18]
assert log[18][28:30] == time_field[:2] and log[18][42:44] == time_field[3:5] and log[18][56:58] == time_field[6:8]
hours, minutes, seconds = int(time_field[:2]), int(time_field[3:5]), int(time_field[6:8])
data_seconds = (hours % 12) * 3600 + minutes * 60 + seconds + (43200 if time_field[8:] == "PM" else 0)
zone = lambda item: item + " " * (14 - len(item) % 14)
assert log[19] == zone(" %d " % data_seconds) + " " * 54, repr(log[19])
age = int(log[20].strip())
assert log[20] == "%s%d " % ("-" if age < 0 else " ", abs(age)), repr(log[20])
assert abs(age) < 60, age  # the simulator stamps with its own clock, just as fast
assert log[21] == zone(" %d " % data_seconds) + "OK" + " " * 52, repr(log[21])
assert log[22] == "First character  10 ", repr(log[22])
assert re.fullmatch(r"Second character  4[89] |Second character  5[01] |Second character  45 ", log[23]), log[23]
# The success line starts with the message's own time and date.
assert msg == time_field[:8] + " " + date + " OK" + " " * 52, repr(msg)
PY
echo "halvidor ok: $detectors detectors"
