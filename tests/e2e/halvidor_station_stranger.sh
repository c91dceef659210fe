#!/bin/bash
# Another user of the machine cannot stop the station's fetches. With the
# station directory open to reading (0755), a stranger holds a flock on the
# directory (and on whatever else there it can open): the fetch still runs
# to its "OK". After it, the stranger cannot open the station's lock, so
# cannot hold it either. Run as root; the stranger is the user nobody.
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to be another user"; exit 0; }

settings
sensors
start_sim
chmod 755 "$station"
notes=$(mktemp -d)
chmod 777 "$notes"
trap 'stop_sim; rm -rf "$station" "$notes"' EXIT
result() { head -n 1 "$station/BREVANOR.MSG" | tr -d '\r\n' | cut -c 21-32; }

# The stranger flocks the station directory and every file in it it can
# open, writes down what it holds, and holds it until its input ends.
stranger() {
  rm -f "$notes/held"
  exec {to_stranger}> >(exec setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import fcntl, os, sys
held = []
for name in [sys.argv[1]] + [os.path.join(sys.argv[1], n) for n in sorted(os.listdir(sys.argv[1]))]:
    try:
        fd = os.open(name, os.O_RDONLY | os.O_NONBLOCK)
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        held.append(name)
    except OSError:
        pass
open(sys.argv[2], "w").write("".join(n + "\n" for n in held))
sys.stdin.read()
' "$station" "$notes/held")
  for _ in $(seq 250); do [ -s "$notes/held" ] && return; sleep 0.02; done
  fail "the stranger did not start"
}
fetch() {
  (cd "$station" && LD_PRELOAD=$FAKETIME_LIB FAKETIME="+0 x$SPEEDUP" "$HALVIDOR" </dev/null >/dev/null 2>&1)
  [ "$(result)" = "OK          " ] || fail "$1: the fetch gave \"$(result)\""
  ! grep -q 'Station in use' "$station/HALVIDOR.LOG" || fail "$1: the fetch said the station was in use"
}

stranger
grep -qxF "$station" "$notes/held" || fail "the stranger could not flock the directory"
fetch "the directory flocked by a stranger"
exec {to_stranger}>&-

lock=$(ls "$station" | grep -ix 'HALVIDOR.LCK') || fail "no station lock after a fetch"
[ "$(stat -c '%F %a %u' "$station/$lock")" = "regular empty file 600 0" ] ||
  fail "the station lock is $(stat -c '%F %a %U' "$station/$lock")"
stranger
! grep -qxF "$station/$lock" "$notes/held" || fail "the stranger holds the station's lock"
fetch "the stranger at the station's lock"
exec {to_stranger}>&-
echo "halvidor station and a stranger: ok"
