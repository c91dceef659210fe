#!/bin/bash
# The modem check against the simulator's port: the simulator as it starts
# suits the station (exit 0); set to numeric result codes it does not, and
# the check says what to type (exit 1); a dead modem, a device that is not
# there and a port another program holds are no modem (exit 2).
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime
MODEMCHECK="$BIN_DIR/tools/modemcheck/modemcheck"
[ -x "$MODEMCHECK" ] || fail "no modem check at $MODEMCHECK"

check() {
  local expected=$1
  shift
  set +e
  "$MODEMCHECK" "$@" > "$station/check.out" 2>&1
  local status=$?
  set -e
  [ "$status" -eq "$expected" ] || fail "modemcheck $* gave $status, expected $expected: $(cat "$station/check.out")"
}
said() { grep -qF -- "$1" "$station/check.out" || fail "modemcheck did not say \"$1\": $(cat "$station/check.out")"; }

start_sim
check 0 "$station/COM1"
said "MODEMSIM 2400"
said "verbose (V1)"
said "X4: BUSY and NO DIALTONE reported"
said "&D2: the call ends when the port is closed"
said "It suits the station."

# Numeric result codes, set as a terminal program would; the modem keeps them.
python3 - "$station/COM1" <<'PY'
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
os.write(fd, b"ATV0\r")
time.sleep(0.5)
assert os.read(fd, 64).endswith(b"0\r")
os.close(fd)
PY
check 1 "$station/COM1"
said "numeric (V0)"
said "    ATV1&W"
check 1 "$station/COM1" 300
said "300 bps: the message takes about 68 s"

# Another program holds the port: it is left alone. The holder takes the
# lock before the check starts and lets it go when told, or when this test
# ends without telling it.
python3 - "$station/COM1" "$station/holder.ready" <<'PY' &
import os, sys, time
device = os.path.realpath(sys.argv[1])
ready = sys.argv[2]
lock = "/run/lock/LCK.." + device[len("/dev/"):].replace("/", "_")
parent = os.getppid()
with open(lock, "w") as f:
    f.write("%10d\n" % os.getpid())
open(ready, "w").close()
end = time.time() + 60
while os.path.exists(ready) and os.getppid() == parent and time.time() < end:
    time.sleep(0.02)
os.unlink(lock)
PY
holder=$!
for _ in $(seq 500); do [ -e "$station/holder.ready" ] && break; sleep 0.02; done
check 2 "$station/COM1"
said "in use: $(readlink -f "$station/COM1") is held by process $holder (python3)"
rm -f "$station/holder.ready"
wait "$holder"

start_sim --scenario dead
check 2 "$station/COM1"
said "No modem answers"
stop_sim
check 2 "$station/COM1"
echo "modemcheck: ok"
