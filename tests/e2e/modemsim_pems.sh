#!/bin/bash
# One real traffic feed for many stations: the data centre served on TCP
# answers from a station 5-minute file of the detector system (plain text
# here), each caller with the interval at or before the time of its request,
# the day's last one before the first; what the file held is said at start.
set -euo pipefail
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
export PYTHONPATH="$SRC_DIR/tests/e2e"

python3 - "$top" <<'PY'
import os, socket, sys, time
from modemsim_client import *

top = sys.argv[1]
with open(os.path.join(top, "Sensor.utm"), "wb") as f:
    f.write(b"091E716272     370000           3750000\r\n"
            b"005NC04198     420000           3740000\r\n"
            b"002N767494     384726           3774318\r\n"
            b"END\r\n")
def line(when, station, speed, observed="100"):
    return "01/02/2023 %s,%d,7,91,E,ML,0.5,20,%s,300,0.05,%s,10,150,0.05,%s,1,10,150,0.05,%s,1\n" % (
        when, station, observed, speed, speed, speed)
with open(os.path.join(top, "day.txt"), "w") as f:
    f.write(line("07:55:00", 716272, "12") + line("08:00:00", 716272, "64") + line("08:00:00", 1204198, "22") +
            line("08:00:00", 767494, "30", observed="0") + "01/02/2023 08:00:00,1204198,12\n" +
            line("08:05:00", 716272, "33") + line("08:05:00", 767494, "") + line("08:05:00", 1204198, "5"))

def ask(port):
    """One caller's request over TCP: the states of its data message."""
    return tcp_ask(port)[:-23].decode()

# At 08:04 the 08:00 interval, for every caller; from 08:05 the next.
centre = Sim(top, "--centre-only", "--serve-centre", "0", "--pems", "day.txt", start="2023-01-02 08:04:00",
             wait_for_link=None)
try:
    port = int(centre.wait_for_log(r"data centre on TCP 127\.0\.0\.1:(\d+)").group(1))
    centre.wait_for_log(r"day\.txt: 8 lines, 3 intervals \(07:55 to 08:05\), the stations of 3 of the 3 detectors; "
                        r"skipped as malformed: 1, the first at line 5")
    for caller in range(3):
        states = ask(port)
        check(states == "01-", "caller %d at 08:04 got %r" % (caller + 1, states))
    time.sleep(max(0, real(8 * 3600 + 5 * 60 - (centre.sim_now() % 86400)) + 0.2))
    states = ask(port)
    check(states == "12-", "a caller at 08:05 got %r" % states)
    centre.wait_for_log(r"caller 4")
finally:
    code = centre.stop()
check(code == 0, "exit status %r" % code)

# Before the file's first interval: the day's last.
centre = Sim(top, "--centre-only", "--serve-centre", "0", "--pems", "day.txt", start="2023-01-02 06:00:00",
             wait_for_link=None)
try:
    port = int(centre.wait_for_log(r"data centre on TCP 127\.0\.0\.1:(\d+)").group(1))
    states = ask(port)
    check(states == "12-", "a caller at 06:00 got %r" % states)
finally:
    code = centre.stop()
check(code == 0, "exit status %r" % code)
print("pems: ok")
PY
