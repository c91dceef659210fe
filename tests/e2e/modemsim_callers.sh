#!/bin/bash
# The data centre over TCP under callers that misbehave: callers that send
# nothing, and one that sends requests and never reads the answers, while
# others are served. A silent caller is dropped after a minute (of the
# simulator's clock, sped up); the one that does not read stops being read,
# so what it can send stays bounded, and so does the simulator's memory.
set -euo pipefail
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
export PYTHONPATH="$SRC_DIR/tests/e2e"

python3 - "$top" <<'PY'
import os, socket, sys, time
from modemsim_client import *

REQUEST = b"FFWY001" + b" " * 248 + b"\r"   # the longest request line
centre = Sim(sys.argv[1], "--centre-only", "--serve-centre", "0", "--detectors", "100", wait_for_link=None)


def rss_kb(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0

try:
    port = int(centre.wait_for_log(r"data centre on TCP 127\.0\.0\.1:(\d+)").group(1))
    rss_before = rss_kb(centre.process.pid)
    silent = [tcp_connect(port) for _ in range(4)]
    silent_since = time.time()
    for n in range(3):
        tcp_served(port, "caller %d beside the silent ones" % n)
    # The caller that never reads: it can send only so much before the
    # data centre stops taking its requests.
    greedy = tcp_connect(port)
    greedy.setblocking(False)
    sent, cap, end = 0, 64 << 20, time.time() + 15
    blocked_since = None
    while sent < cap and time.time() < end:
        try:
            sent += greedy.send(REQUEST * 64)
            blocked_since = None
        except BlockingIOError:
            blocked_since = blocked_since or time.time()
            if time.time() - blocked_since > 1:
                break
            time.sleep(0.01)
    check(sent < 24 << 20, "a caller that never reads got %d MB of requests taken" % (sent >> 20))
    # The sanitizers' allocator keeps freed memory for a while: no measure there.
    if os.environ.get("SANITIZED") != "1":
        check(rss_kb(centre.process.pid) - rss_before < 64 << 10, "the simulator grew by %d MB for it" %
              ((rss_kb(centre.process.pid) - rss_before) >> 10))
    # Others are served beside it.
    tcp_served(port, "a caller beside the one that does not read")
    # A minute on, the silent callers and the one that does not read are dropped.
    for s in silent:
        check(tcp_hung_up(s, max(0.1, real(90) - (time.time() - silent_since))), "a silent caller was kept past a minute")
    check(time.time() - silent_since > real(50), "silent callers were dropped after only %.0f s" %
          ((time.time() - silent_since) * SPEEDUP))
    # Reading it would make it a caller like the others: the log tells.
    centre.wait_for_log(r"caller 8 neither made a request nor took its answers for a minute, dropped", timeout=real(90))  # 4 silent, 3 served, then it
    greedy.close()

    # As many silent callers as the data centre takes (from two addresses,
    # each its half): one more is turned away, and once they have been
    # dropped a caller is served again.
    full = [tcp_connect(port, "127.0.0.%d" % (2 + n % 2)) for n in range(16)]
    time.sleep(0.2)
    extra = tcp_connect(port, "127.0.0.4")
    check(tcp_hung_up(extra, 2), "a caller beyond the limit was taken")
    for s in full:
        check(tcp_hung_up(s, real(90)), "a silent caller was kept past a minute")
    tcp_served(port, "a caller after the silent ones")
except Exception:
    sys.stderr.write("\n".join(l for l in centre.log().splitlines() if "FFWY001" not in l and "answered with" not in l)[-3000:])
    raise
finally:
    code = centre.stop()
check(code == 0, "exit status %r" % code)
print("modemsim callers: ok")
PY
