#!/bin/bash
# The bridge: a number in the phone book dials a data centre over TCP. One
# simulator serves the data centre on the loopback only; another, with the
# phone book, is the station's modem.
set -euo pipefail
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
export PYTHONPATH="$SRC_DIR/tests/e2e"

python3 - "$top" <<'PY'
import os, socket, sys, time
from modemsim_client import *

top = sys.argv[1]
centre_dir = os.path.join(top, "centre")
station = os.path.join(top, "station")
os.mkdir(centre_dir)
os.mkdir(station)

# A port nobody listens on.
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
closed_port = probe.getsockname()[1]
probe.close()

centre = Sim(centre_dir, "--centre-only", "--serve-centre", "0", "--detectors", "1978",
             "--scenario", "normal", "--scenario", "drop", wait_for_link=None)
sims = [centre]
try:
    centre_port = int(centre.wait_for_log(r"data centre on TCP 127\.0\.0\.1:(\d+)").group(1))
    check(not os.path.lexists(os.path.join(centre_dir, "COM1")), "--centre-only made a link")
    book = os.path.join(station, "phonebook.txt")
    with open(book, "w") as f:
        f.write("# test data centres\n555 0199 127.0.0.1:%d\n555-0188 127.0.0.1:%d\n555 0177 127.0.0.1:1\n"
                % (centre_port, closed_port))
    modem = Sim(station, "--phonebook", book, "--serve-centre", "0", "--detectors", "7")
    sims.append(modem)
    own_port = int(modem.wait_for_log(r"data centre on TCP 127\.0\.0\.1:(\d+)").group(1))

    # A bridged call gets the other data centre's message, 1978 states.
    r = fetch(station, centre, number=b"555 0199")
    check(r["outcome"] == "OK", "bridged call: %s %r" % (r["outcome"], r["lines"]))
    check(len(r["message"]) == 1978 + 22, "bridged message of %d" % len(r["message"]))
    modem.wait_for_log(r"calling the data centre at 127\.0\.0\.1:%d" % centre_port)
    centre.wait_for_log(r"caller 1 \(normal\)")

    # Its second caller: the data centre hangs up half-way, the modem says NO CARRIER.
    r = fetch(station, centre, number=b"5550199")
    check(r["outcome"] == "WRONG LEN INPUT: %d" % (1 + 2001 // 2), "dropped call: %s" % r["outcome"])
    check(b"NO CARRIER" in r["after_hangup"], "no NO CARRIER after the drop: %r" % r["after_hangup"])

    port = Port(os.path.join(station, "COM1"))
    # Nobody listening: NO CARRIER.
    port.send(b"ATDT555-0188\r")
    got = port.read_until(b"NO CARRIER\r\n", real(20))
    check(got == b"ATDT555-0188\r\r\nNO CARRIER\r\n", "refused call gave %r" % got)

    # The phone book is read at every dial: point a number at this
    # simulator's own data centre, by name.
    with open(book, "a") as f:
        f.write("555 0166 localhost:%d\n" % own_port)
    port.send(b"ATDT555 0166\r")
    port.read_until(b"CONNECT 2400\r\n", real(20))
    port.send(b"FFWY001\r")
    message = port.read_until(b"\r\n", real(20))
    check(len(message) == 7 + 21 + 2, "own data centre's message %r" % message)
    time.sleep(real(1.5))
    port.send(b"+++")
    port.read_until(b"OK\r\n", real(4))
    port.send(b"ATH0\r")
    port.read_until(b"OK\r\n", real(4))
    # A number that is in no phone book and not the data centre's rings out.
    port.send(b"ATS7=2DT5551111\r")
    check(port.read_until(b"NO CARRIER\r\n", real(20)).endswith(b"\r\nNO CARRIER\r\n"), "unknown number")
    port.close()
    modem.wait_for_log(r"data centre on TCP: caller 1")
except Exception:
    for sim in sims:
        sys.stderr.write(sim.log())
    raise
finally:
    codes = [sim.stop() for sim in sims]
check(codes == [0] * len(sims), "exit status %r" % codes)
print("bridge: ok")
PY
