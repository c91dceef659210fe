#!/bin/bash
# The modem's dialogue seen from the port: echo, result-code framing, the
# data message and its pacing, the "+++" guard time, ATO, hang-up, a dial
# given up, the port closed during a call, stale output at the next opening.
set -euo pipefail
station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT
export PYTHONPATH="$SRC_DIR/tests/e2e"

python3 - "$station" <<'PY'
import os, sys, time
from modemsim_client import *

station = sys.argv[1]
write_sensor_file(os.path.join(station, "Sensor.utm"), 30, unpositioned={4})
with open(os.path.join(station, "speeds.txt"), "w") as f:
    f.write("# index speed incident\n1 65 0\n2 30 0\n3 12 0\n4 50 1\n5 - 0\n6 36 0\n7 35 0\n8 20 0\n9 19.5 0\n")
sim = Sim(station, "--speeds", "speeds.txt")
try:
    port = Port(os.path.join(station, "COM1"))
    quick = 1.0  # real seconds for answers that need no waiting

    # Echo on and verbose result codes by default; numeric codes are digits and CR.
    for typed, answer in [(b"AT\r", b"AT\r\r\nOK\r\n"),
                          (b"ATV0\r", b"ATV0\r0\r"),
                          (b"ATX9\r", b"ATX9\r4\r"),
                          (b"ATV1\r", b"ATV1\r\r\nOK\r\n"),
                          (b"ATE0\r", b"ATE0\r\r\nOK\r\n"),
                          (b"AT\r", b"\r\nOK\r\n"),
                          (b"ATQ9\r", b"\r\nERROR\r\n"),
                          (b"ATZ\r", b"\r\nOK\r\n"),
                          (b"AT\r", b"AT\r\r\nOK\r\n")]:
        port.send(typed)
        got = port.read_until(answer, quick)
        check(got == answer, "%r gave %r, expected %r" % (typed, got, answer))

    # Dial as the fetch program does: 13 characters of number, blanks included.
    port.send(b"ATDT555 0147     \r")
    got = port.read_until(b"CONNECT 2400\r\n", real(10))
    check(got == b"ATDT555 0147     \r\r\nCONNECT 2400\r\n", "dial gave %r" % got)

    # The data message: one state per line of Sensor.utm, from the speeds file.
    port.send(b"FFWY001\r")
    message = port.read_until(b"\r\n", real(10))
    expected_states = b"0123-0112" + b"-" * 21
    check(message[:30] == expected_states, "states %r, expected %r" % (message[:30], expected_states))
    line = b"\n" + message[:-2]  # as the fetch program reads it
    check(len(line) == 30 + 22, "the line is %d long, expected %d" % (len(line), 52))
    check(line[-21:-20] == b" ", "no blank before the stamp: %r" % line[-21:])
    age = message_age_s(line, sim.sim_now())
    check(abs(age) < 30, "stamp %r is %.0f s off the simulator's clock" % (line[-20:], age))

    # "+++" without a quiet second before it, or with a byte right after it,
    # is data; after a quiet second it is the escape, with OK a second later.
    port.send(b"x+++")
    check(port.read_for(real(3)) == b"", "x+++ escaped")
    port.send(b"+++y")
    check(port.read_for(real(3)) == b"", "+++y escaped")
    time.sleep(real(1.5))
    sent_at = time.time()
    port.send(b"+++")
    got = port.read_until(b"\r\nOK\r\n", real(4))
    waited = (time.time() - sent_at) * SPEEDUP
    check(got == b"\r\nOK\r\n", "escape gave %r" % got)
    print("escape: OK %.2f s (simulated) after +++" % waited)

    # Back online with ATO (echo is on again after ATZ), then another request.
    port.send(b"ATO\r")
    check(port.read_until(b"CONNECT 2400\r\n", quick) == b"ATO\r\r\nCONNECT 2400\r\n", "ATO")
    # The data centre got "x+++" and "+++y" as data: end that line first.
    port.send(b"\rFFWY001\r")
    check(port.read_until(b"\r\n", real(10))[:30] == expected_states, "second request")
    # An unknown request code gets no data.
    port.send(b"FNOSUCH\r")
    check(port.read_for(real(5)) == b"", "an unknown code got an answer")

    # Hang up as the fetch program does.
    time.sleep(real(1.5))
    port.send(b"+++")
    check(port.read_until(b"\r\nOK\r\n", real(4)) == b"\r\nOK\r\n", "second escape")
    port.send(b"ATH0\r")
    check(port.read_until(b"OK\r\n", quick) == b"ATH0\r\r\nOK\r\n", "ATH0")
    # In command mode the request is just echoed.
    port.send(b"FFWY001\r")
    check(port.read_for(real(3)) == b"FFWY001\r", "request after hang-up")

    # A key while dialling gives the dial up.
    port.send(b"ATDT5550147\rX")
    got = port.read_until(b"NO CARRIER\r\n", real(10))
    check(got == b"ATDT5550147\r\r\nNO CARRIER\r\n", "dial abort gave %r" % got)
    # A number without a data centre rings until S7 runs out.
    port.send(b"ATS7=3DT555-1234\r")
    got = port.read_until(b"NO CARRIER\r\n", real(10))
    check(got == b"ATS7=3DT555-1234\r\r\nNO CARRIER\r\n", "unanswered number gave %r" % got)

    # Pulse dialling, hyphens and parentheses; a 2000-character message
    # would take 8.3 s: here 30 detectors, paced at 240 characters a second.
    port.send(b"ATDP(555) 014-7\r")
    check(port.read_until(b"CONNECT 2400\r\n", real(10)).endswith(b"CONNECT 2400\r\n"), "ATDP")

    # Closing the port drops the call; the next user finds the modem in
    # command mode.
    port.close()
    sim.wait_for_log("the port is closed")
    sim.wait_for_log("hung up")
    port = Port(os.path.join(station, "COM1"))
    port.send(b"AT\r")
    check(port.read_until(b"OK\r\n", quick) == b"AT\r\r\nOK\r\n", "AT after the port was closed online")

    # Output left for a program that has gone is not given to the next one,
    # even one that does not flush its input.
    port.send(b"ATI\r")
    time.sleep(0.3)
    port.close()
    sim.wait_for_log("the port is closed", timeout=5)
    time.sleep(0.1)
    port = Port(os.path.join(station, "COM1"), flush=False)
    stale = port.read_for(0.5)
    check(stale == b"", "the next opening found %r" % stale)
    port.close()
except Exception:
    sys.stderr.write(sim.log())
    raise
finally:
    rc = sim.stop()
check(rc == 0, "modemsim exit status %s" % rc)
check(not os.path.lexists(os.path.join(station, "COM1")), "the link outlived modemsim")
print("dialogue: ok")
PY

# Pacing: a 2000-character line (the stand-in region's 1978 detectors) at
# 2400 bps, timed from its first to its last character.
rm -f "$station"/Sensor.utm
python3 - "$station" <<'PY'
import os, sys, time
from modemsim_client import *

station = sys.argv[1]
sim = Sim(station, "--detectors", "1978")
try:
    port = Port(os.path.join(station, "COM1"))
    port.send(b"ATDT555 0147     \r")
    port.read_until(b"CONNECT 2400\r\n", real(10))
    port.send(b"FFWY001\r")
    while not port.pending:
        port._fill(1.0)
    started = time.time()
    message = port.read_until(b"\r\n", real(20))
    took_sim_s = (time.time() - started) * SPEEDUP
    check(len(message) == 1978 + 21 + 2, "message of %d bytes" % len(message))
    # The bytes after the first one need (n - 1) byte times of 10 bits.
    line_time_s = (len(message) - 1) * 10 / 2400
    print("pacing: %d characters in %.2f s of the simulator's clock (line time %.2f s, %.0f characters/s)"
          % (len(message), took_sim_s, line_time_s, (len(message) - 1) / took_sim_s))
    # Never faster than the line: a machine that is slow only makes it later.
    check(took_sim_s > 0.9 * line_time_s, "the message came faster than 2400 bps")
    port.close()
except Exception:
    sys.stderr.write(sim.log())
    raise
finally:
    sim.stop()
PY
