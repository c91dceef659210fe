#!/usr/bin/env python3
"""One run of the fetch program in a station directory, then the checks of
the fault matrix on what it left there:

  - the exit status (0, or the signal the test sent when it cannot be caught);
  - BREVANOR.MSG: one line with the expected outcome at column 21; or, where
    the run could not write it, a file this run did not rewrite into "OK"
    (the map then shows "No result", never the old "OK");
  - HALVIDOR.LOG: its first entry, and its last ones as the ending says;
  - SENSOR.STA: the old file whole, or the new line of the accepted reply
    whole; no temporary file left beside it;
  - the terminal on standard input restored, and nothing left running;
  - where asked: Esc typed at a moment of the run answered in time, and how
    the modem simulator took the hang-up's "+++" (its notes in modemsim.err).

Prints what it found and exits 1 on the first check that fails."""
import argparse
import os
import pty
import re
import resource
import signal
import stat
import subprocess
import sys
import termios
import time

HANG_UP = ["Command mode: +++", "Start delay:  2 ", "End   delay. ", "Hangup: ATH",
           "Start delay:  1 ", "End   delay. "]


def fail(case, what):
    print("FAIL %s: %s" % (case, what))
    sys.exit(1)


def read(path, limit=1 << 20):
    """The file's bytes (at most limit and one more), or None when it is
    missing or no plain file; a FIFO is never waited on."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except (FileNotFoundError, IsADirectoryError):
        return None
    with os.fdopen(fd, "rb") as f:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            return None
        return f.read(limit + 1)


def mark(path):
    """What tells whether a run rewrote a file: the map's own rule."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return (st.st_ino, st.st_mtime_ns, st.st_size, read(path))


def session_members(sid):
    left = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # fields[0] is the state, [3] the session
        if int(fields[3]) == sid and fields[0] != "Z":
            left.append(int(entry))
    return left


def run(args):
    env = dict(os.environ)
    if args.faketime:
        env["LD_PRELOAD"] = args.faketime_lib
        env["FAKETIME"] = args.faketime
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    out = open(args.output, "wb")
    stdin = slave if args.tty else subprocess.DEVNULL
    child = subprocess.Popen(args.command, cwd=args.station, env=env, stdin=stdin, stdout=out,
                             stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=args.preexec)
    if args.signal:
        name, _, after = args.signal.partition("@")
        time.sleep(float(after))
        child.send_signal(getattr(signal, "SIG" + name))
    answered = None
    if args.esc_at is not None:
        # The run's clock goes `speed` times as fast as this one from its start.
        time.sleep(args.esc_at / args.speed)
        os.write(master, b"\x1b")
        typed = time.time()
        message = os.path.join(args.station, "BREVANOR.MSG")
        while time.time() - typed < args.timeout and child.poll() is None:
            if (read(message) or b"")[20:28] == b"Bail Out":
                answered = (time.time() - typed) * args.speed
                break
            time.sleep(0.002)
    try:
        status = child.wait(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        fail(args.case, "the fetch program did not end within %s seconds" % args.timeout)
    # libfaketime leaves the clock it shares with children behind when its
    # process does not end normally.
    for name in ("faketime_shm_%d" % child.pid, "sem.faketime_sem_%d" % child.pid):
        try:
            os.unlink(os.path.join("/dev/shm", name))
        except FileNotFoundError:
            pass
    after = termios.tcgetattr(slave)
    left = session_members(child.pid)
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    os.close(master)
    os.close(slave)
    out.close()
    return status, before == after, left, answered


def log_entries(data):
    text = data.decode("latin-1")
    return [re.sub(r"^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ", "", line) for line in text[:-2].split("\r\n")]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--case", required=True)
    p.add_argument("--station", required=True)
    p.add_argument("--outcome", required=True, help="characters 21-32 of the line, or NONE")
    p.add_argument("--states", choices=["old", "new", "either"], required=True)
    p.add_argument("--tail", choices=["failure", "error", "error-hangup", "success", "cut", "none"],
                   required=True)
    p.add_argument("--code", type=int, default=0, help="the error code of the error endings")
    p.add_argument("--signal", help="NAME@SECONDS: send it then")
    p.add_argument("--status", type=int, default=0, help="expected exit status; -N: killed by signal N")
    p.add_argument("--as-nobody", action="store_true")
    p.add_argument("--memory-limit", type=int, default=0,
                   help="MiB of address space (of resident memory in the sanitized build)")
    p.add_argument("--no-tty", dest="tty", action="store_false")
    p.add_argument("--output", required=True, help="where its standard output and error go")
    p.add_argument("--timeout", type=float, default=60)
    p.add_argument("--esc-at", type=float, help="type Esc this many seconds of the run's clock after its start")
    p.add_argument("--answer-within", type=float, default=1.0,
                   help="seconds of the run's clock in which the Esc must give Bail Out")
    p.add_argument("--escape", choices=["obeyed", "none"],
                   help="how the modem took \"+++\": as its escape after the guard time, or not at all")
    p.add_argument("--faketime", default="")
    p.add_argument("--faketime-lib", default="/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1")
    p.add_argument("command", nargs="+")
    args = p.parse_args()
    def preexec():
        if args.memory_limit and os.environ.get("SANITIZED") != "1":
            limit = args.memory_limit << 20
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        if args.as_nobody:
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
    args.preexec = preexec
    if args.memory_limit and os.environ.get("SANITIZED") == "1":
        # The sanitizer's shadow memory needs terabytes of address space.
        os.environ["ASAN_OPTIONS"] = "%s:hard_rss_limit_mb=%d" % (os.environ.get("ASAN_OPTIONS", ""),
                                                                   args.memory_limit)

    speed = re.search(r"x(\d+(\.\d+)?)", args.faketime)
    args.speed = float(speed.group(1)) if speed else 1.0

    station = args.station
    old_states = read(os.path.join(station, "SENSOR.STA"))
    old_message = mark(os.path.join(station, "BREVANOR.MSG"))
    notes_path = os.path.join(station, "modemsim.err")
    notes_before = len(read(notes_path) or b"")
    status, terminal_restored, left, answered = run(args)

    if status != args.status:
        fail(args.case, "exit status %d, expected %d" % (status, args.status))
    if left:
        fail(args.case, "processes left running: %s" % left)
    if args.tty and not terminal_restored and args.status != -signal.SIGKILL:
        fail(args.case, "the terminal was not restored")
    printed = read(args.output) or b""
    if printed and status >= 0:
        fail(args.case, "the fetch program printed: %r" % printed[:300])

    # The message line, or the map's view of a run that left none.
    message = read(os.path.join(station, "BREVANOR.MSG"))
    if args.outcome == "NONE":
        now = mark(os.path.join(station, "BREVANOR.MSG"))
        rewritten = now is not None and now != old_message and now[3]
        line = message.split(b"\r")[0].decode("latin-1") if rewritten else ""
        if line[20:22] == "OK":
            fail(args.case, "a run that could not finish left an OK line: %r" % line)
        shown = "No result" if not rewritten else line[20:32]
    else:
        if message is None or not message.endswith(b"\r\n") or message.count(b"\r") != 1:
            fail(args.case, "BREVANOR.MSG does not hold one line: %r" % message)
        line = message[:-2].decode("latin-1")
        shown = line[20:32]
        if shown != args.outcome:
            fail(args.case, "outcome %r, expected %r" % (shown, args.outcome))
        if args.outcome.startswith("ERR = "):
            ok = re.fullmatch(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ERR = [ -]\d+", line)
        elif args.outcome in ("OK          ", "Data Expired"):
            ok = re.fullmatch(r"\d\d:\d\d:\d\d .{10} .{54}", line)
        else:
            ok = re.fullmatch(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d .{54}", line)
        if not ok:
            fail(args.case, "message line malformed: %r" % line)

    # The log ends as its ending says.
    log = read(os.path.join(station, "HALVIDOR.LOG"))
    if args.tail != "none":
        if not log or not log.endswith(b"\r\n"):
            fail(args.case, "the log does not end with a whole line: %r" % (log or b"")[-80:])
        entries = log_entries(log)
        if entries[0] != "** START HALVIDOR ** ":
            fail(args.case, "first log entry %r" % entries[0])
        error = "HALVIDOR ERROR CODE = %s%d" % ("-" if args.code < 0 else " ", abs(args.code))
        if args.tail == "failure":
            good = entries[-7] == args.outcome.rstrip().ljust(54) or entries[-7].startswith(args.outcome)
            good = good and entries[-6:] == HANG_UP
        elif args.tail == "error-hangup":
            good = entries[-7] == error and entries[-6:] == HANG_UP
        elif args.tail == "error":
            good = entries[-1] == error
        elif args.tail == "success":
            good = entries[-2].startswith("First character ") and entries[-1].startswith("Second character ")
        else:  # cut off by a signal: whole lines only, and no ending of its own
            good = not any(e == error or e.startswith("First character") for e in entries)
        if not good:
            fail(args.case, "the log ends wrongly:\n    " + "\n    ".join(repr(e) for e in entries[-8:]))

    if args.esc_at is not None:
        if answered is None:
            fail(args.case, "Esc typed at %s s brought no Bail Out" % args.esc_at)
        if answered > args.answer_within:
            fail(args.case, "Esc answered after %.2f s, more than %s" % (answered, args.answer_within))

    # The hang-up as the modem heard it: "+++" after a second of silence is
    # its escape, and ATH0 then ends the call before the port is closed.
    if args.escape:
        notes = (read(notes_path) or b"")[notes_before:].decode("latin-1")
        escapes = re.findall(r"\+\+\+ after ([0-9.]+) s of silence from the terminal: command mode", notes)
        ignored = "data, no escape" in notes
        if args.escape == "obeyed":
            if ignored or not escapes or float(escapes[-1]) < 1.0:
                fail(args.case, "the modem did not take the hang-up's +++:\n" + notes[-600:])
            escaped_at = notes.rfind("command mode")
            hung_up = notes.find("hung up", escaped_at)
            closed = notes.find("the port is closed", escaped_at)
            if hung_up < 0 or (closed >= 0 and closed < hung_up):
                fail(args.case, "ATH0 did not end the call before the port was closed:\n" + notes[-600:])
        elif escapes or ignored:
            fail(args.case, "the modem saw an escape where no call was up:\n" + notes[-600:])

    # The status file: the old one whole, or the new one whole.
    states = read(os.path.join(station, "SENSOR.STA"))
    if read(os.path.join(station, "SENSOR.NEW")) is not None and status >= 0:
        fail(args.case, "SENSOR.NEW left beside SENSOR.STA")
    is_old = states == old_states
    is_new = (states is not None and states != old_states and states.endswith(b"\r\n")
              and re.fullmatch(rb"[0123-]{1978,}\r\n", states) is not None)
    wanted = {"old": is_old, "new": is_new, "either": is_old or is_new}[args.states]
    if not wanted:
        fail(args.case, "SENSOR.STA is %r..., expected the %s file whole" % ((states or b"<none>")[:40], args.states))
    print("ok   %-22s %-14r status %d, states %s" % (args.case, shown, status, "old" if is_old else "new"))


if __name__ == "__main__":
    main()
