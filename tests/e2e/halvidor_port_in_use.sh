#!/bin/bash
# One program on the port at a time. Two fetches at once on one port: one
# talks to the modem, the other ends at once with "ERR =  68" and a log line
# naming the first. A terminal program holding the port, by a lock file or
# by flock: the fetch ends the same way and leaves the holder as it was.
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime

settings
sensors
start_sim
device=$(readlink -f "$station/COM1")
lock="/run/lock/LCK..$(echo "${device#/dev/}" | tr / _)"

# A second station directory on the same port.
other=$(mktemp -d)
trap 'stop_sim; rm -rf "$station" "$other"' EXIT
cp "$station/BREVANOR.INI" "$station/Sensor.utm" "$other/"
ln -s "$device" "$other/COM1"

run_halvidor() {  # DIR: a fetch in the background; its pid in $!
  (cd "$1" && LD_PRELOAD=$FAKETIME_LIB FAKETIME="+0 x$SPEEDUP" exec "$HALVIDOR" </dev/null >/dev/null 2>&1) &
}
result() { head -n 1 "$1/BREVANOR.MSG" | tr -d '\r\n' | cut -c 21-32; }
log_of() { sed -E 's/^[0-9-]{10} [0-9:]{8} //' "$1/HALVIDOR.LOG" | tr -d '\r'; }

run_halvidor "$station"
first=$!
run_halvidor "$other"
second=$!
wait "$first" "$second"
results="$(result "$station")|$(result "$other")"
case $results in
  "OK          |ERR =  68") winner=$first; loser_dir=$other ;;
  "ERR =  68|OK          ") winner=$second; loser_dir=$station ;;
  *) fail "two fetches at once gave \"$results\"" ;;
esac
expected="** START HALVIDOR ** 
Open MODEM port: COM1:2400,n,8,1,rb4096
Port in use: $device is held by process $winner (halvidor), lock file $lock
HALVIDOR ERROR CODE =  68"
[ "$(log_of "$loser_dir")" = "$expected" ] || fail "the second fetch's log:
$(log_of "$loser_dir")
expected:
$expected"
[ ! -e "$lock" ] || fail "the lock file was left behind"

# A second fetch in a station where one runs: it leaves the first's log and
# result file as they are, adds its own three lines to the log in one piece,
# and ends at once; the first goes on to its "OK".
rm -f "$station/HALVIDOR.LOG"  # the log of the run before holds a "Command: " too
run_halvidor "$station"
first=$!
for _ in $(seq 500); do grep -q "Command: " "$station/HALVIDOR.LOG" 2>/dev/null && break; sleep 0.02; done
grep -q "Command: " "$station/HALVIDOR.LOG" || fail "the first fetch did not dial"
msg_before=$(od -c "$station/BREVANOR.MSG")
started=$SECONDS
run_halvidor "$station"
second=$!
wait "$second"
[ $((SECONDS - started)) -le 2 ] || fail "the second fetch in one station did not end at once"
kill -0 "$first" 2>/dev/null || fail "the first fetch ended before the second did"
[ "$(od -c "$station/BREVANOR.MSG")" = "$msg_before" ] || fail "the second fetch changed the first's result file"
wait "$first"
[ "$(result "$station")" = "OK          " ] || fail "two fetches in one station left \"$(result "$station")\""
python3 - "$station/HALVIDOR.LOG" "$first" <<'PY' || fail "the log of two fetches in one station"
import re, sys
data = open(sys.argv[1], "rb").read().decode("latin-1")
assert data.endswith("\r\n") and "\0" not in data, repr(data[:200])
lines = [re.sub(r"^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ", "", l) for l in data[:-2].split("\r\n")]
# The first's log from its first line on, nothing of it lost.
assert lines[0] == "** START HALVIDOR ** " and lines[1].startswith("Open MODEM port: "), lines[:3]
assert lines[-1].startswith("Second character "), lines[-3:]
# The second's lines, together, naming the first.
at = lines.index("** START HALVIDOR ** ", 1)
assert lines[at + 1] == "Station in use: a fetch runs here already, process %s (halvidor)" % sys.argv[2], lines[at:at + 3]
assert lines[at + 2] == "HALVIDOR ERROR CODE =  68", lines[at:at + 3]
assert sum(l == "** START HALVIDOR ** " for l in lines) == 2, lines
PY

# A terminal program holding the port: its settings, its lock and its modem
# stay as they were.
holder_case() {  # HOW: lockfile or flock
  python3 - "$device" "$1" "$station/holder.ready" <<'PY' &
import fcntl, os, sys, termios, time
device, how, ready = sys.argv[1:]
fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
attrs = termios.tcgetattr(fd)
attrs[4] = attrs[5] = termios.B1200
termios.tcsetattr(fd, termios.TCSANOW, attrs)
lock = "/run/lock/LCK.." + device[len("/dev/"):].replace("/", "_")
if how == "lockfile":
    with open(lock, "w") as f:
        f.write("%10d\n" % os.getpid())
else:
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
parent = os.getppid()
open(ready, "w").close()
# Held until the test says so, or ends without saying it.
while os.path.exists(ready) and os.getppid() == parent:
    time.sleep(0.02)
# Still this program's port: the same settings, and the modem answers it.
assert termios.tcgetattr(fd)[5] == termios.B1200, "the holder's speed was changed"
if how == "lockfile":
    assert open(lock).read() == "%10d\n" % os.getpid(), "the holder's lock file was changed"
    os.unlink(lock)
os.write(fd, b"AT\r")
answer = b""
end = time.time() + 5
while not answer.endswith(b"OK\r\n") and time.time() < end:
    time.sleep(0.02)
    try:
        answer += os.read(fd, 64)
    except BlockingIOError:
        pass
assert answer.endswith(b"OK\r\n"), answer
PY
  local holder=$!
  for _ in $(seq 200); do [ -e "$station/holder.ready" ] && break; sleep 0.02; done
  local started=$SECONDS
  fetch
  [ $((SECONDS - started)) -le 2 ] || fail "a port in use did not end the fetch at once"
  expect_outcome "ERR =  68"
  local who="process $holder (python3)"
  [ "$1" = lockfile ] && who="$who, lock file $lock"
  log_entries | grep -xF "Port in use: $device is held by $who" >/dev/null || fail "$1: the log does not name the holder: $(log_entries)"
  rm -f "$station/holder.ready"
  wait "$holder" || fail "$1: the holder found its port changed"
}
holder_case lockfile
holder_case flock
echo "halvidor port in use: ok"
