#!/bin/bash
# modemsim's command line and start-up: --help, clear errors with their exit
# status, the link made, replaced and removed.
set -euo pipefail
bin="$BIN_DIR/tools/modemsim/modemsim"
top=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  chmod -R u+w "$top" 2>/dev/null || true
  rm -rf "$top"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect STATUS TEXT ARGS...: modemsim fails with STATUS and says TEXT on stderr.
expect() {
  local status=$1 text=$2
  shift 2
  local rc=0
  "$bin" "$@" >"$top/out" 2>"$top/err" || rc=$?
  [ "$rc" = "$status" ] || fail "modemsim $* exited $rc, expected $status: $(cat "$top/err")"
  grep -qF -- "$text" "$top/err" || fail "modemsim $*: no \"$text\" in: $(cat "$top/err")"
  [ -s "$top/out" ] && fail "modemsim $* wrote to stdout: $(cat "$top/out")"
  return 0
}

wait_for_link() {
  for _ in $(seq 1 500); do
    [ -L "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "modemsim ended: $(cat "$top/err")"
    sleep 0.02
  done
  fail "no link $1"
}

stop() {
  kill "-$1" "$pid"
  local rc=0
  wait "$pid" || rc=$?
  pid=
  [ "$rc" = 0 ] || fail "modemsim exited $rc on SIG$1"
}

"$bin" --help >"$top/help"
grep -q "^Usage: modemsim" "$top/help" || fail "--help has no usage line"
grep -q -- "--scenario NAME" "$top/help" || fail "--help names no scenarios"

# A bad command line: status 2.
expect 2 'unknown option "--bogus"' --bogus
expect 2 "--dir needs a value" --dir
expect 2 "unknown scenario" --scenario sideways
expect 2 "300, 1200, 2400, 4800 or 9600" --line-speed 2000
expect 2 "from 1 to 100000" --detectors many
expect 2 "Try 'modemsim --help'" --link a/b
expect 2 "--speeds and --pems both give the detector states" --speeds a --pems b

# Cannot start: status 1.
touch "$top/file"
expect 1 "no station directory $top/missing" --dir "$top/missing"
expect 1 "is not a directory" --dir "$top/file"
mkdir "$top/s"
expect 1 "cannot read $top/nothing" --dir "$top/s" --sensors "$top/nothing"
printf 'END\r\n' >"$top/s/SENSOR.UTM"
expect 1 "no detector lines before END" --dir "$top/s"
rm "$top/s/SENSOR.UTM"
printf '1 65 0\n2 fast 0\n' >"$top/speeds"
expect 1 "line 2: the speed \"fast\"" --dir "$top/s" --speeds "$top/speeds"
printf 'ID,01/02/2023 08:00:00\n' >"$top/day.txt"
expect 1 "--pems needs the detector list" --dir "$top/s" --pems "$top/day.txt"
printf '405N771826     368000           3756000\r\nEND\r\n' >"$top/sensors"
expect 1 "cannot read $top/nothing.gz" --dir "$top/s" --sensors "$top/sensors" --pems "$top/nothing.gz"
expect 1 "skipped as malformed: 1, the first at line 1: no interval of a station of the detector list" \
  --dir "$top/s" --sensors "$top/sensors" --pems "$top/day.txt"
printf '5550199 127.0.0.1\n' >"$top/book"
expect 1 "line 1: expected host:port, got \"127.0.0.1\"" --dir "$top/s" --phonebook "$top/book"
echo "not a port" >"$top/s/COM1"
expect 1 "$top/s/COM1 exists and is not a link" --dir "$top/s"
[ "$(cat "$top/s/COM1")" = "not a port" ] || fail "COM1 was touched"
rm "$top/s/COM1"

# A directory it cannot write, as a user without the right to.
mkdir "$top/ro"
chmod 555 "$top/ro"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$top"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if "${as_user[@]}" test -x "$bin"; then
  rc=0
  "${as_user[@]}" "$bin" --dir "$top/ro" 2>"$top/err" || rc=$?
  [ "$rc" = 1 ] || fail "unwritable directory: status $rc: $(cat "$top/err")"
  grep -q "cannot write in the station directory $top/ro: Permission denied" "$top/err" || fail "unwritable: $(cat "$top/err")"
  [ -z "$(ls -A "$top/ro")" ] || fail "something was left in the unwritable directory"
else
  echo "skipped the unwritable directory: user nobody cannot run $bin"
fi

# An old link is replaced; Ctrl+C removes the link and ends with status 0.
ln -s /dev/nonexistent "$top/s/COM1"
"$bin" --dir "$top/s" --detectors 10 2>"$top/err" &
pid=$!
for _ in $(seq 1 500); do [ "$(readlink "$top/s/COM1")" != /dev/nonexistent ] && break; sleep 0.02; done
case "$(readlink "$top/s/COM1")" in /dev/pts/*) ;; *) fail "COM1 -> $(readlink "$top/s/COM1")" ;; esac
grep -q "replacing the old link $top/s/COM1 -> /dev/nonexistent" "$top/err" || fail "no note of the old link"
stop INT
[ -e "$top/s/COM1" ] || [ -L "$top/s/COM1" ] && fail "the link outlived modemsim"
[ -z "$(ls -A "$top/s")" ] || fail "left in the station directory: $(ls -A "$top/s")"

# Another name; a link that someone else has pointed elsewhere is left alone.
"$bin" --dir "$top/s" --link COM2 --detectors 10 --quiet 2>"$top/err" &
pid=$!
wait_for_link "$top/s/COM2"
[ ! -e "$top/s/COM1" ] || fail "COM1 made with --link COM2"
ln -sfn /dev/null "$top/s/COM2"
stop TERM
[ "$(readlink "$top/s/COM2")" = /dev/null ] || fail "someone else's link was removed"
[ -s "$top/err" ] && fail "--quiet printed: $(cat "$top/err")"

# The data centre's port in use by another program.
python3 -c '
import socket, subprocess, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
r = subprocess.run([sys.argv[1], "--centre-only", "--serve-centre", str(s.getsockname()[1])], capture_output=True, text=True)
sys.exit(0 if r.returncode == 1 and "cannot serve on 127.0.0.1:" in r.stderr else "in-use port: %d %s" % (r.returncode, r.stderr))
' "$bin"
echo "options: ok"
