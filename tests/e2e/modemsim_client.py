"""Drives modemsim from the outside, over its pseudo-terminal, the way the
fetch program does: helpers for the modemsim_*.sh tests.

modemsim runs under libfaketime with its clock sped up SPEEDUP times; this
side keeps real time and divides every wait of the fetch program by SPEEDUP.
"""

import datetime
import os
import re
import select
import signal
import socket
import subprocess
import termios
import time
import tty

SPEEDUP = 10
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
BIN = os.path.join(os.environ.get("BIN_DIR", "."), "tools", "modemsim", "modemsim")

# The fetch program's figures, in seconds of the simulated clock.
SETTLE_S = 5
DIAL_WAIT_S = 30
REPLY_TIMEOUT_S = 60
ESCAPE_WAIT_S = 2
HANGUP_WAIT_S = 1
RECEIVE_BUFFER = 4096


def real(seconds):
    """Real seconds for seconds of the simulator's clock."""
    return seconds / SPEEDUP


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Sim:
    """One modemsim process in a station directory."""

    def __init__(self, station, *args, start=None, wait_for_link="COM1"):
        env = dict(os.environ)
        env["LD_PRELOAD"] = FAKETIME_LIB
        env["FAKETIME"] = (("@" + start) if start else "+0") + " x%d" % SPEEDUP
        env.setdefault("TZ", "UTC")
        # The sanitizer runtime would insist on coming before libfaketime.
        env["ASAN_OPTIONS"] = "verify_asan_link_order=0:" + env.get("ASAN_OPTIONS", "")
        self.station = station
        self.log_path = os.path.join(station, "modemsim.err")
        self.log_file = open(self.log_path, "wb")
        self.started_real = time.time()
        self.start_sim = (
            datetime.datetime.strptime(start, "%Y-%m-%d %H:%M:%S").replace(tzinfo=datetime.timezone.utc).timestamp()
            if start else self.started_real)
        self.process = subprocess.Popen([BIN, *args], cwd=station, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.log_file)
        if wait_for_link:
            link = os.path.join(station, wait_for_link)
            self.wait_for(lambda: os.path.islink(link), "the link " + link)

    def sim_now(self):
        """The simulator's clock as far as this side can tell."""
        return self.start_sim + SPEEDUP * (time.time() - self.started_real)

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_for(self, condition, what, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return
            if self.process.poll() is not None:
                raise Failure("modemsim ended (%s) before %s:\n%s" % (self.process.returncode, what, self.log()))
            time.sleep(0.01)
        raise Failure("no %s after %ss:\n%s" % (what, timeout, self.log()))

    def wait_for_log(self, pattern, timeout=10):
        found = []

        def seen():
            m = re.search(pattern, self.log())
            if m:
                found.append(m)
            return bool(m)

        self.wait_for(seen, "log line /%s/" % pattern, timeout)
        return found[0]

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise Failure("modemsim did not stop on %s" % sig)
        self.log_file.close()
        return self.process.returncode


class Port:
    """The station's end of the link: raw, no flow control."""

    def __init__(self, path, flush=True):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd)
        if flush:
            termios.tcflush(self.fd, termios.TCIFLUSH)
        self.pending = bytearray()
        self.failed = None  # what a read of a port that went away gave

    def send(self, data):
        os.write(self.fd, data)

    def _fill(self, timeout):
        if self.failed:
            return False
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except BlockingIOError:
            return False
        except OSError as e:
            self.failed = "read failed: %s" % e.strerror
            return False
        if not chunk:
            self.failed = "read gave end of file"
            return False
        self.pending += chunk
        return True

    def read_for(self, seconds):
        """Everything that arrives within `seconds` (real)."""
        end = time.time() + seconds
        while time.time() < end:
            self._fill(end - time.time())
        data = bytes(self.pending)
        self.pending.clear()
        return data

    def read_until(self, wanted, seconds):
        """Bytes up to and including `wanted`, or a Failure after `seconds`."""
        end = time.time() + seconds
        while wanted not in self.pending:
            if time.time() >= end or self.failed:
                raise Failure("waited %.1fs for %r, got %r (%s)" % (seconds, wanted, bytes(self.pending), self.failed))
            self._fill(end - time.time())
        at = self.pending.index(wanted) + len(wanted)
        data = bytes(self.pending[:at])
        del self.pending[:at]
        return data

    def drain(self):
        """Every byte waiting now (unlike FIONREAD, not capped at 4095)."""
        while self._fill(0):
            pass
        data = bytes(self.pending)
        self.pending.clear()
        return data

    def next_byte(self, deadline):
        while not self.pending:
            if self.failed or time.time() >= deadline:
                return None
            self._fill(min(0.05, deadline - time.time()))
        b = self.pending[0]
        del self.pending[0]
        return b

    def close(self):
        os.close(self.fd)


def read_fetch_line(port, deadline):
    """One line by the fetch program's line rules, or None at the deadline:
    CR ends the line, NUL is dropped, an LF is kept and a CR straight after
    a run of LFs is kept too."""
    line = bytearray()
    b = port.next_byte(deadline)
    while b is not None:
        if b == 13:
            return bytes(line)
        if b == 10:
            line.append(10)
            b = port.next_byte(deadline)
            while b == 10:
                line.append(10)
                b = port.next_byte(deadline)
            if b == 13:
                line.append(13)
                b = port.next_byte(deadline)
            continue
        if b != 0:
            line.append(b)
        b = port.next_byte(deadline)
    return None


def message_age_s(line, sim_now):
    """Seconds from the message's stamp to the simulator's clock."""
    stamp = line[-20:].decode()
    when = datetime.datetime.strptime(stamp, "%m-%d-%Y%I:%M:%S%p").replace(tzinfo=datetime.timezone.utc)
    return sim_now - when.timestamp()


def fetch(station, sim, number=b"555 0147     ", code=b"FWY001", link="COM1"):
    """One run of the fetch program against the simulator. Returns a dict:
    outcome (OK, Data Expired, BUSY, NO DIAL, WRONG LEN INPUT: n, Time Out,
    ERR 69 or ERR 57), lines, message, waiting (bytes waiting after the dial
    wait), message_real_s (real seconds from the first to the last byte of
    the accepted message)."""
    result = {"lines": [], "message": None, "waiting": 0, "message_real_s": None}
    port = Port(os.path.join(station, link))
    try:
        time.sleep(real(SETTLE_S))
        port.send(b"ATDT" + number.ljust(13) + b"\r")
        time.sleep(real(DIAL_WAIT_S))
        waiting = port.drain()
        result["waiting"] = len(waiting)
        if len(waiting) > RECEIVE_BUFFER:
            result["outcome"] = "ERR 69"
            return result
        port.pending += waiting
        port.send(b"F" + code.ljust(6) + b"\r")
        deadline = time.time() + real(REPLY_TIMEOUT_S)
        outcome = None
        while outcome is None:
            first_byte_at = None
            while not port.pending and not port.failed and time.time() < deadline:
                port._fill(min(0.05, deadline - time.time()))
            if port.pending:
                first_byte_at = time.time()
            line = read_fetch_line(port, deadline)
            if line is None:
                outcome = "ERR 57" if port.failed else "Time Out"
                break
            result["lines"].append(line)
            upper = line.upper()
            if b"BUSY" in upper:
                outcome = "BUSY"
            elif b"NO DIAL" in upper:
                outcome = "NO DIAL"
            elif len(result["lines"]) > 7:
                outcome = "Time Out"
            elif len(line) > 100:
                if len(line) < 2000:
                    outcome = "WRONG LEN INPUT: %d" % len(line)
                else:
                    result["message"] = line
                    result["message_real_s"] = time.time() - first_byte_at
                    age = message_age_s(line, sim.sim_now())
                    result["age_s"] = age
                    outcome = "Data Expired" if age > 1200 else "OK"
        result["outcome"] = outcome
        return result
    finally:
        if not port.failed:
            port.send(b"+++")
            time.sleep(real(ESCAPE_WAIT_S))
            port.send(b"ATH0\r")
            time.sleep(real(HANGUP_WAIT_S))
            result["after_hangup"] = port.drain()
        port.close()


def write_sensor_file(path, count, unpositioned=()):
    """A detector list in the station's layout, `count` detectors on two
    freeways, CR LF line ends, ending with END."""
    with open(path, "wb") as f:
        for i in range(count):
            freeway, direction = ("405", "N") if i % 2 == 0 else ("010", "E")
            ident = "%s%s%06d" % (freeway, direction, 700000 + i)
            if i in unpositioned:
                f.write((ident + ",,").encode() + b"\r\n")
            else:
                f.write(("%s     %06d           %07d" % (ident, 368000 + 400 * i, 3756000 + 300 * i)).encode() + b"\r\n")
        f.write(b"END\r\n")


def tcp_connect(port, source="127.0.0.1"):
    """A caller of the data centre served on TCP, from the address `source`."""
    return socket.create_connection(("127.0.0.1", port), timeout=real(600), source_address=(source, 0))


def tcp_ask(port, source="127.0.0.1"):
    """One request of a caller over TCP: the whole data message."""
    with tcp_connect(port, source) as s:
        s.sendall(b"FFWY001\r")
        got = b""
        while not got.endswith(b"\r\n"):
            chunk = s.recv(4096)
            check(chunk, "the data centre hung up after %r" % got)
            got += chunk
    return got


def tcp_served(port, what, source="127.0.0.1", detectors=100):
    """Checks that a caller from `source` gets the whole message of `detectors` states."""
    got = tcp_ask(port, source)
    check(len(got) == detectors + 21 + 2, "%s: an answer of %d bytes" % (what, len(got)))


def tcp_hung_up(s, seconds):
    """Whether the data centre hangs up on the caller within `seconds`."""
    s.settimeout(seconds)
    try:
        while s.recv(4096):
            pass
        return True
    except (socket.timeout, TimeoutError):
        return False
    except ConnectionResetError:
        return True
