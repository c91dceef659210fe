#!/bin/bash
# Every staged outcome, seen by a stand-in for the fetch program that opens
# the port, dials, waits, sends the request and reads lines by the fetch
# program's rules. One simulator per scenario, all at once.
set -euo pipefail
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
export PYTHONPATH="$SRC_DIR/tests/e2e"

python3 - "$top" <<'PY'
import os, sys, threading
from modemsim_client import *

top = sys.argv[1]
ECHO = b"ATDT555 0147     "

def lines_are(expected):
    return lambda r: r["lines"] == expected or "lines %r" % r["lines"]

def message_of(length):
    return lambda r: (r["message"] is not None and len(r["message"]) == length) or "message %r" % (r["message"] and len(r["message"]))

def age_near(seconds):
    return lambda r: abs(r["age_s"] - seconds) < 60 or "age %.0f s" % r["age_s"]

def line_has(text):
    return lambda r: any(text in line for line in r["lines"]) or "no line with %r in %r" % (text, r["lines"])

# scenarios of the simulator -> the outcome of each fetch, with more checks
cases = [
    (["normal"], [("OK", [
                          message_of(2000), age_near(0),
                          lambda r: r["lines"][:3] == [ECHO, b"", b"\nCONNECT 2400"] or "lines %r" % r["lines"][:3],
                          # the LF of the message's CR LF is still waiting
                          lambda r: r["after_hangup"] == b"\n\r\nOK\r\nATH0\r\r\nOK\r\n" or "hang-up %r" % r["after_hangup"]])]),
    (["busy"], [("BUSY", [line_has(b"\nBUSY")])]),
    (["busy:lower"], [("BUSY", [line_has(b"\nbusy")])]),
    (["nodialtone"], [("NO DIAL", [line_has(b"\nNO DIALTONE")])]),
    (["nodialtone:spaced"], [("NO DIAL", [line_has(b"\nNO DIAL TONE")])]),
    # Back in command mode, the modem echoes the request.
    (["nocarrier"], [("Time Out", [lines_are([ECHO, b"", b"\nNO CARRIER", b"\nFFWY001"])])]),
    (["dead", "normal"], [("Time Out", [lines_are([])]), ("OK", [message_of(2000)])]),
    (["silence"], [("Time Out", [lines_are([ECHO, b"", b"\nCONNECT 2400"])])]),
    (["chatter"], [("Time Out", [lambda r: len(r["lines"]) == 8 or "%d lines" % len(r["lines"]),
                                 line_has(b"PLEASE WAIT")])]),
    (["short:1999"], [("WRONG LEN INPUT: 1999", [])]),
    (["short:2000"], [("OK", [message_of(2000)])]),
    (["short:101"], [("WRONG LEN INPUT: 101", [])]),
    (["short:100"], [("Time Out", [lambda r: len(r["lines"][-1]) == 100 or "last line %d" % len(r["lines"][-1])])]),
    (["stale"], [("Data Expired", [message_of(2000), age_near(1800)])]),
    (["future"], [("OK", [message_of(2000), age_near(-300)])]),
    (["cut"], [("Time Out", [])]),
    (["drop"], [("WRONG LEN INPUT: 1001", [lambda r: b"NO CARRIER" in r["after_hangup"] or "after %r" % r["after_hangup"]])]),
    (["close", "normal"], [("ERR 57", []), ("OK", [message_of(2000)])]),
    (["flood"], [("ERR 69", [lambda r: r["waiting"] > 4096 or "%d waiting" % r["waiting"]])]),
]

failures = []

def run(index, scenarios, expectations):
    station = os.path.join(top, "s%02d" % index)
    os.mkdir(station)
    args = []
    for s in scenarios:
        args += ["--scenario", s]
    sim = Sim(station, "--detectors", "1978", *args)
    try:
        for call, (outcome, checks) in enumerate(expectations):
            r = fetch(station, sim)
            name = "%s, call %d" % ("+".join(scenarios), call + 1)
            if r["outcome"] != outcome:
                failures.append("%s: %s, expected %s (lines %r)" % (name, r["outcome"], outcome, [l[:60] for l in r["lines"]]))
                continue
            for c in checks:
                verdict = c(r)
                if verdict is not True:
                    failures.append("%s: %s" % (name, verdict))
            print("%-22s call %d: %s" % ("+".join(scenarios), call + 1, r["outcome"]))
    except Exception as e:
        failures.append("%s: %r\n%s" % ("+".join(scenarios), e, sim.log()))
    finally:
        rc = sim.stop()
        if rc != 0:
            failures.append("%s: modemsim exit status %s\n%s" % ("+".join(scenarios), rc, sim.log()))

threads = [threading.Thread(target=run, args=(i, s, e)) for i, (s, e) in enumerate(cases)]
for t in threads:
    t.start()
for t in threads:
    t.join()
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PY

# The calls take the scenarios in turn, round and round.
python3 - "$top" <<'PY'
import os, sys
from modemsim_client import *

station = os.path.join(sys.argv[1], "turns")
os.mkdir(station)
sim = Sim(station, "--detectors", "40", "--scenario", "busy", "--scenario", "normal")
try:
    port = Port(os.path.join(station, "COM1"))
    for expected in [b"BUSY", b"CONNECT 2400", b"BUSY"]:
        port.send(b"ATDT5550147\r")
        got = port.read_until(expected + b"\r\n", real(10))
        check(got == b"ATDT5550147\r\r\n" + expected + b"\r\n", "dial gave %r, expected %r" % (got, expected))
        if expected.startswith(b"CONNECT"):
            port.read_for(real(1.2))
            port.send(b"+++")
            port.read_until(b"OK\r\n", real(4))
            port.send(b"ATH0\r")
            port.read_until(b"OK\r\n", real(4))
    port.close()
except Exception:
    sys.stderr.write(sim.log())
    raise
finally:
    sim.stop()
print("turns: ok")
PY
