#!/bin/bash
# What others leave at the port's lock file. A FIFO there: the fetch and
# modemcheck end within seconds, saying what stands there. A live lock in a
# lock directory the user cannot write: both still leave the port alone, and
# its holder hears nothing and keeps its settings. A live lock on a machine
# whose clock was set forward after the lock was taken (libfaketime moves
# the wall clock alone, as setting the clock does), so that the lock looks
# older than the boot: still held. The lock directory is a private one (PELORIX_LOCK_DIR), never
# /run/lock.
set -euo pipefail
HALVIDOR="$BIN_DIR/halvidor/halvidor"
MODEMCHECK="$BIN_DIR/tools/modemcheck/modemcheck"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"
export TZ=UTC
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

python3 - "$HALVIDOR" "$MODEMCHECK" "$SRC_DIR" "$top" "$FAKETIME_LIB" <<'PY'
import os, pty, re, shutil, subprocess, sys, termios, time
halvidor, modemcheck, src, top, faketime = sys.argv[1:]
os.chmod(top, 0o755)
lockdir = os.path.join(top, "lock")
station = os.path.join(top, "station")
os.mkdir(lockdir, 0o755)
os.mkdir(station)
os.chmod(station, 0o777)
with open(os.path.join(station, "BREVANOR.INI"), "w") as f:
    f.write("COM12400    555 0147         FWY001Y")
shutil.copy(os.path.join(src, "data", "Sensor.utm"), station)

# The holder: this program, with the terminal open at 1200 bps.
master, slave = pty.openpty()
device = os.ttyname(slave)
os.chmod(device, 0o666)
attrs = termios.tcgetattr(slave)
attrs[4] = attrs[5] = termios.B1200
termios.tcsetattr(slave, termios.TCSANOW, attrs)
os.set_blocking(master, False)
os.symlink(device, os.path.join(station, "COM1"))
lock = os.path.join(lockdir, "LCK.." + device[len("/dev/"):].replace("/", "_"))
env = dict(os.environ, PELORIX_LOCK_DIR=lockdir)

def fail(text):
    print("FAIL: " + text)
    sys.exit(1)

def as_nobody():
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)

def run(args, cwd, user, env=env):
    start = time.monotonic()
    try:
        done = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=10,
                              preexec_fn=as_nobody if user == "nobody" else None)
    except subprocess.TimeoutExpired:
        fail("%s did not end within 10 s" % os.path.basename(args[0]))
    seconds = time.monotonic() - start
    if seconds > 3:
        fail("%s took %.1f s" % (os.path.basename(args[0]), seconds))
    return done

def untouched(what):
    try:
        heard = os.read(master, 4096)
    except BlockingIOError:
        heard = b""
    if heard:
        fail("%s: the holder's port heard %r" % (what, heard))
    if termios.tcgetattr(slave)[5] != termios.B1200:
        fail("%s: the holder's speed was changed" % what)

def check_fetch(what, user, holder, env=env):
    for name in ("BREVANOR.MSG", "HALVIDOR.LOG"):
        if os.path.lexists(os.path.join(station, name)):
            os.unlink(os.path.join(station, name))
    run([halvidor], station, user, env)
    msg = open(os.path.join(station, "BREVANOR.MSG"), "rb").read().decode()
    if not re.fullmatch(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ERR =  68\r\n", msg):
        fail("%s: the fetch left %r" % (what, msg))
    log = open(os.path.join(station, "HALVIDOR.LOG"), "rb").read().decode()
    wanted = "Port in use: %s is held by %s" % (device, holder)
    if wanted not in log:
        fail("%s: the log does not say %r:\n%s" % (what, wanted, log))
    untouched(what + ", fetch")
    done = run([modemcheck, device, "2400"], top, user, env)
    out = done.stdout.decode()
    if done.returncode != 2 or ("in use: %s is held by %s" % (device, holder)) not in out:
        fail("%s: modemcheck gave %d: %r" % (what, done.returncode, out))
    untouched(what + ", modemcheck")

# A FIFO at the lock file's name.
os.mkfifo(lock, 0o666)
check_fetch("FIFO", "root", "an unknown program: %s is a FIFO, not a lock file" % lock)
os.unlink(lock)

# A live lock, and a lock directory the user cannot write.
if os.geteuid() == 0:
    with open(lock, "w") as f:
        f.write("%10d\n" % os.getpid())
    os.chmod(lock, 0o644)
    probe = subprocess.run(["touch", os.path.join(lockdir, "probe")], preexec_fn=as_nobody, capture_output=True)
    if probe.returncode == 0:
        fail("the lock directory is writable by nobody")
    check_fetch("unwritable directory", "nobody", "process %d (python3), lock file %s" % (os.getpid(), lock))
    if open(lock).read() != "%10d\n" % os.getpid():
        fail("the holder's lock file was changed")
    os.unlink(lock)
else:
    print("not root: the unwritable lock directory is not tried")
# A live lock, the clock 400 days ahead of when it was taken; the time
# since the boot and the files' dates as they are.
if os.path.exists(faketime):
    forward = dict(env, FAKETIME="+400d", FAKETIME_DONT_FAKE_MONOTONIC="1", NO_FAKE_STAT="1",
                   FAKETIME_DONT_RESET="1", LD_PRELOAD=faketime)
    year = subprocess.run(["date", "+%Y"], env=forward, capture_output=True, text=True).stdout.strip()
    if int(year) <= time.gmtime().tm_year:
        fail("libfaketime did not set the clock forward (year %s)" % year)
    with open(lock, "w") as f:
        f.write("%10d\n" % os.getpid())
    check_fetch("clock set forward", "root", "process %d (python3), lock file %s" % (os.getpid(), lock), forward)
    if open(lock).read() != "%10d\n" % os.getpid():
        fail("the holder's lock file was changed")
    os.unlink(lock)
else:
    print("no libfaketime: the clock set forward is not tried")
if os.listdir(lockdir):
    fail("left in the lock directory: %r" % os.listdir(lockdir))
print("port lock neighbours: ok")
PY
