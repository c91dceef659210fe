#!/bin/bash
# A port lock taken by a program that still runs, on a machine whose clock
# was set forward after the lock was taken (no clock battery, the time
# server late): by the new clock the lock file is dated before the boot.
# The fetch and modemcheck still leave the port to its holder. libfaketime
# moves the wall clock alone, as setting the clock does (the time since the
# boot stays). A lock of a process that has ended is still taken over.
set -euo pipefail
HALVIDOR="$BIN_DIR/halvidor/halvidor"
MODEMCHECK="$BIN_DIR/tools/modemcheck/modemcheck"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$FAKETIME_LIB" ] || { echo "SKIP: libfaketime is not installed ($FAKETIME_LIB)"; exit 0; }
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export TZ=UTC
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

python3 - "$HALVIDOR" "$MODEMCHECK" "$top" "$FAKETIME_LIB" <<'PY'
import os, pty, re, subprocess, sys, termios, time
halvidor, modemcheck, top, faketime = sys.argv[1:]
lockdir = os.path.join(top, "lock")
station = os.path.join(top, "station")
os.mkdir(lockdir)
os.mkdir(station)
with open(os.path.join(station, "BREVANOR.INI"), "w") as f:
    f.write("COM12400    555 0147         FWY001Y")

def fail(text):
    print("FAIL: " + text)
    sys.exit(1)

# The holder: this program, with the terminal open at 1200 bps.
master, slave = pty.openpty()
device = os.ttyname(slave)
attrs = termios.tcgetattr(slave)
attrs[4] = attrs[5] = termios.B1200
termios.tcsetattr(slave, termios.TCSANOW, attrs)
os.set_blocking(master, False)
os.symlink(device, os.path.join(station, "COM1"))
lock = os.path.join(lockdir, "LCK.." + device[len("/dev/"):].replace("/", "_"))
# The clock 400 days ahead; the time since the boot and the files' dates
# as they are.
env = dict(os.environ, PELORIX_LOCK_DIR=lockdir, FAKETIME="+400d", FAKETIME_DONT_FAKE_MONOTONIC="1", NO_FAKE_STAT="1",
           FAKETIME_DONT_RESET="1", LD_PRELOAD=faketime)
year = subprocess.run(["date", "+%Y"], env=env, capture_output=True, text=True).stdout.strip()
if int(year) <= time.gmtime().tm_year:
    fail("libfaketime did not set the clock forward (year %s)" % year)

def run(args, cwd):
    try:
        return subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        fail("%s did not end within 20 s" % os.path.basename(args[0]))

def put_lock(pid):
    with open(lock, "w") as f:
        f.write("%10d\n" % pid)

def untouched(what):
    try:
        heard = os.read(master, 4096)
    except BlockingIOError:
        heard = b""
    if heard:
        fail("%s: the holder's port heard %r" % (what, heard))
    if termios.tcgetattr(slave)[5] != termios.B1200:
        fail("%s: the holder's speed was changed" % what)

# A live holder, its lock written a moment ago by the real clock.
put_lock(os.getpid())
holder = "process %d (python3), lock file %s" % (os.getpid(), lock)
run([halvidor], station)
msg = open(os.path.join(station, "BREVANOR.MSG"), "rb").read().decode()
if not re.fullmatch(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ERR =  68\r\n", msg):
    fail("the fetch took the live lock over: %r" % msg)
log = open(os.path.join(station, "HALVIDOR.LOG"), "rb").read().decode()
if ("Port in use: %s is held by %s" % (device, holder)) not in log:
    fail("the log does not name the holder:\n%s" % log)
untouched("fetch")
done = run([modemcheck, device, "2400"], top)
if done.returncode != 2 or ("in use: %s is held by %s" % (device, holder)) not in done.stdout.decode():
    fail("modemcheck gave %d: %r" % (done.returncode, done.stdout.decode()))
untouched("modemcheck")
if open(lock).read() != "%10d\n" % os.getpid():
    fail("the holder's lock file was changed")

# The lock of a process that has ended is a leftover whatever the clock says.
gone = os.fork()
if gone == 0:
    os._exit(0)
os.waitpid(gone, 0)
put_lock(gone)
done = run([modemcheck, device, "2400"], top)
if "in use" in done.stdout.decode():
    fail("the lock of an ended process was honoured: %r" % done.stdout.decode())
if os.path.exists(lock):
    fail("modemcheck left a lock behind")
print("port lock with the clock set forward: ok")
PY
