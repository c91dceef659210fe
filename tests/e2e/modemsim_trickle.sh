#!/bin/bash
# The data centre over TCP against callers that hold on without asking:
# sixteen callers from eight addresses that send a byte every 55 seconds
# (a CR, or a line that never ends) are dropped a minute after they came,
# and a caller after them is served; one address gets half of the places;
# a flood of empty lines and a caller's control characters leave a few
# summed-up lines in the log, never the caller's bytes raw. Times are the
# simulator's, sped up ten times.
set -euo pipefail
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
export PYTHONPATH="$SRC_DIR/tests/e2e"

python3 - "$top" <<'PY'
import re, socket, sys, time
from modemsim_client import *

centre = Sim(sys.argv[1], "--centre-only", "--serve-centre", "0", "--detectors", "100", wait_for_link=None)


def send_quietly(s, data):
    try:
        s.sendall(data)
    except OSError:
        pass

try:
    port = int(centre.wait_for_log(r"data centre on TCP 127\.0\.0\.1:(\d+)").group(1))

    # One address holds half of the places at most; another is still served.
    mine = [tcp_connect(port, "127.0.0.1") for _ in range(8)]
    time.sleep(0.2)
    ninth = tcp_connect(port, "127.0.0.1")
    check(tcp_hung_up(ninth, 2), "a ninth caller from one address was taken")
    tcp_served(port, "a caller from another address beside eight from one", "127.0.0.5")
    for s in mine:
        s.close()
    centre.wait_for_log(r"caller 8 hung up", timeout=5)

    # The trickle: every place held by a byte every 55 seconds.
    trickle = [(tcp_connect(port, "127.0.0.%d" % (2 + n // 2)), b"\r" if n % 2 else b"F") for n in range(16)]
    since = time.time()
    for s, byte in trickle:
        send_quietly(s, byte)
    time.sleep(0.2)
    check(tcp_hung_up(tcp_connect(port, "127.0.0.20"), 2), "a caller beyond the sixteen was taken")
    time.sleep(max(0, real(55) - (time.time() - since)))
    for s, byte in trickle:
        send_quietly(s, byte)
    for n, (s, byte) in enumerate(trickle):
        check(tcp_hung_up(s, max(0.1, real(85) - (time.time() - since))),
              "caller %d sending %r every 55 s kept its place past a minute" % (n, byte))
    check(time.time() - since > real(50), "the trickling callers were dropped after only %.0f s" %
          ((time.time() - since) * SPEEDUP))
    tcp_served(port, "a caller after the trickling ones", "127.0.0.20")

    # The flood: a million empty lines, a line with a terminal's escapes, and
    # one that would forge a line of the log after a line feed.
    flood = tcp_connect(port, "127.0.0.30")
    flood.sendall(b"\r" * 1000000)
    flood.sendall(b"\x1b[2J\x1b[31mFOO\rFFWY0\x1b]0;owned\x07\nmodemsim 12:00:00 forged line\r")
    flood.close()
    centre.wait_for_log(r'unknown request code "FWY0\^\[\]0;owned\^G\^Jmodemsim 12:00:00 forged line": no data',
                        timeout=real(120))
    # The minute the flood fell in ends, and its notes are summed up.
    time.sleep(real(65))
finally:
    code = centre.stop()
log = open(centre.log_path, "rb").read()
check(len(log) < 64 << 10, "the log took %d KB" % (len(log) >> 10))
summed = sum(int(n) for n in re.findall(rb"(\d+) x ignored a line that is no request", log))
check(summed >= 999000, "the summaries count %d ignored lines of the million" % summed)
minutes = re.findall(rb"^modemsim (\d\d:\d\d):\d\d data centre on TCP: \d+ more notes", log, re.M)
check(len(minutes) == len(set(minutes)), "more than one summary a minute: %r" % minutes)
check(log.count(b"ignored a line that is no request") <= 6, "the log has %d lines of ignored lines" %
      log.count(b"ignored a line that is no request"))
check(not re.search(rb"[\x00-\x09\x0b-\x1f\x7f]", log), "a caller's control character reached the log")
check(not re.search(rb"^modemsim 12:00:00 forged", log, re.M), "a caller forged a line of the log")
check(code == 0, "exit status %r" % code)
print("modemsim trickle: ok")
PY
