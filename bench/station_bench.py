#!/usr/bin/env python3
"""Whole-program measurements of the station, in real time (no faketime).

fetch:   halvidor against the modem simulator: wall time and CPU of a whole
         run (/usr/bin/time, and the same rusage to the microsecond), the
         waits' ends and the reply traced with strace, the CPU while it
         waits on the clock and on the port (a data centre that never
         answers), peak memory, and a 1 MiB data message from a stand-in
         modem on a pseudo-terminal.
station: fwymap in a real window under Xvfb, driven with XTest and watched
         through the window's pixels: start to the menu, "Freeway Status"
         to the map, the end of the fetch to the plot, a pick to the zoom
         view, a key to the moved marker, each from the moment the key or
         button goes down (the window is watched while it is held); what
         one look at the window costs; the CPU of ten seconds in each wait
         (menu, notice, area map and zoom view by mouse and by keyboard);
         the peak memory with its window.

Prints one JSON object. Only processes started here are stopped, by their id.
"""
import argparse
import ctypes
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = 10.0
# How long a key is held down, as a quick hand holds it, and a button. The
# window is watched from the press on; the time of the release is kept too,
# to tell a program that answers the press from one that answers the release.
KEY_HOLD = 0.05
BUTTON_HOLD = 0.08
# Between two looks at the window while watching it.
LOOK_PAUSE = 0.0005
LINE_BPS = 2400
BITS_PER_BYTE = 10


def now():
    return time.monotonic()


# --- processes -------------------------------------------------------------

def cpu_seconds(pid):
    """utime + stime of the whole process (all threads), /proc/PID/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def run_seconds(pid):
    """Time on a processor of every thread, to the nanosecond (schedstat)."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def idle(pid, seconds=IDLE_SECONDS):
    """Share of one core the process takes over `seconds`, in percent."""
    t0, c0, r0 = now(), cpu_seconds(pid), run_seconds(pid)
    time.sleep(seconds)
    t1, c1, r1 = now(), cpu_seconds(pid), run_seconds(pid)
    return {"percent": 100 * (r1 - r0) / (t1 - t0), "percent_ticks": 100 * (c1 - c0) / (t1 - t0),
            "seconds": t1 - t0}


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def started_in_monotonic(pid):
    """When a process started, to a clock tick, on the clock of now(); None
    once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    except OSError:
        return None
    return ticks / CLK_TCK - (time.clock_gettime(time.CLOCK_BOOTTIME) - now())


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def child_named(parent, name, timeout):
    """The first child of `parent` whose command is `name`."""
    end = now() + timeout
    while now() < end:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    text = f.read()
            except OSError:
                continue
            comm = text[text.index("(") + 1:text.rindex(")")]
            ppid = int(text.rsplit(")", 1)[1].split()[1])
            if ppid == parent and comm == name:
                return int(entry)
        time.sleep(0.005)
    raise RuntimeError("no %s started by %d" % (name, parent))


def wait_ended(pid, timeout):
    """When the process ended (a zombie counts as ended)."""
    end = now() + timeout
    while now() < end:
        s = state_of(pid)
        if s is None or s in "ZX":
            return now()
        time.sleep(0.0005)
    raise RuntimeError("process %d still runs" % pid)


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# --- a station directory ---------------------------------------------------

class Station:
    """A station directory made from data/, with the modem simulator linked
    as COM1 (or nothing, for a stand-in modem of the caller's)."""

    def __init__(self, args, root, name, mouse=True, scenario=None, simulator=True):
        self.args = args
        self.dir = os.path.join(root, name)
        os.makedirs(self.dir)
        for entry in os.listdir(os.path.join(args.src_dir, "data")):
            path = os.path.join(args.src_dir, "data", entry)
            if os.path.isfile(path):
                shutil.copy(path, self.dir)
        with open(os.path.join(self.dir, "BREVANOR.INI"), "w") as f:
            f.write("COM12400    555 0147         FWY001" + ("Y" if mouse else "N"))
        self.detectors = self.read_detectors()
        # Every detector above 35 MPH: each mark is green.
        speeds = os.path.join(self.dir, "speeds.txt")
        with open(speeds, "w") as f:
            for j in range(1, len(self.detectors) + 1):
                f.write("%d 60 0\n" % j)
        self.sim = None
        if simulator:
            command = [os.path.join(args.bin_dir, "tools/modemsim/modemsim"), "-q", "--speeds", speeds]
            if scenario:
                command += ["--scenario", scenario]
            self.sim = subprocess.Popen(command, cwd=self.dir, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.dir, "sim.err"), "w"))
            for _ in range(200):
                if os.path.islink(os.path.join(self.dir, "COM1")):
                    break
                time.sleep(0.02)
            else:
                raise RuntimeError("the simulator linked no COM1")

    def read_detectors(self):
        table = []
        for line in open(os.path.join(self.dir, "Sensor.utm"), encoding="latin-1"):
            if line.startswith("END"):
                break
            table.append(None if line[10:12] == ",," else (float(line[15:21]), int(line[32:39])))
        return table

    def message_bytes(self):
        """The data centre's line after the request up to its CR: the
        states, a blank, the date and the time."""
        return len(self.detectors) + 1 + 10 + 10 + 1

    def close(self):
        stop(self.sim)


def halvidor_path(args):
    return os.path.join(args.bin_dir, "halvidor/halvidor")


def run_timed(args, station, extra=()):
    """halvidor under /usr/bin/time; its stdin a pipe kept open, as fwymap gives it."""
    time_file = os.path.join(station.dir, "time.txt")
    command = ["/usr/bin/time", "-f", "%e %U %S %M", "-o", time_file] + list(extra) + [halvidor_path(args)]
    start = time.time()
    process = subprocess.Popen(command, cwd=station.dir, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(process.pid, 0)
    wall = time.time() - start
    process.returncode = 0
    elapsed, user, system, rss = open(time_file).read().split()[-4:]
    result = open(os.path.join(station.dir, "BREVANOR.MSG"), encoding="latin-1").read().strip()
    return {"wall": wall, "time_wall": float(elapsed), "time_cpu": float(user) + float(system),
            "cpu": usage.ru_utime + usage.ru_stime, "wakes": usage.ru_nvcsw, "max_rss_kib": int(rss),
            "result": result}


# --- the fetch program -----------------------------------------------------

def fetch_whole(args, root, out):
    station = Station(args, root, "fetch-time")
    try:
        out["fetch_time"] = run_timed(args, station)
        out["fetch_time"]["line_seconds"] = (8 + station.message_bytes()) * BITS_PER_BYTE / LINE_BPS
    finally:
        station.close()


def fetch_traced(args, root, out):
    """The moments of the run from strace: the ends of the four waits
    against their targets (the clock's whole seconds, as the program rounds
    them), the end of the reply against its time on the line."""
    station = Station(args, root, "fetch-trace")
    trace = os.path.join(station.dir, "trace.txt")
    try:
        start = time.time()
        # Only the calls looked at stop the program (seccomp-bpf), so the
        # trace itself costs the run next to nothing.
        process = subprocess.Popen(["strace", "--seccomp-bpf", "-f", "-ttt", "-s", "64", "-o", trace, "-e",
                                    "trace=openat,write,close,exit_group", halvidor_path(args)],
                                   cwd=station.dir, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        process.wait()
        end = time.time()
    finally:
        station.close()
    port_fd = None
    waits = []  # (start of the wait, its seconds)
    marks = {}
    last_read = None
    line_re = re.compile(r"^\d+\s+(\d+\.\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")
    for line in open(trace):
        m = line_re.match(line)
        if not m:
            continue
        t, call, arguments = float(m.group(1)), m.group(2), m.group(3)
        result = -1 if m.group(4) == "?" else int(m.group(4))
        if call == "openat" and ("COM1" in arguments or "/dev/pts/" in arguments) and result >= 0:
            port_fd = result
            marks.setdefault("open", t)
        elif call == "write":
            fd = int(arguments.split(",", 1)[0])
            text = arguments.split(",", 1)[1]
            d = re.search(r"Start delay: +([0-9.]+)", text)
            if d:
                waits.append((t, float(d.group(1))))
            if "Message len=" in text:
                last_read = t  # logged as soon as the reading loop has ended
            if fd == port_fd:
                for key, word in (("dial", '"ATDT'), ("request", '"F'), ("escape", '"+++'), ("hangup", '"ATH0')):
                    if text.lstrip().startswith(word):
                        marks[key] = t
        elif call == "close" and port_fd is not None and arguments.strip() == str(port_fd) and "hangup" in marks:
            marks.setdefault("closed", t)
        elif call == "exit_group":
            marks["exit"] = t
    ends = [marks.get("dial"), marks.get("request"), marks.get("hangup"), marks.get("closed")]
    if len(waits) != 4 or None in ends or last_read is None:
        out["fetch_trace"] = {"error": "trace not understood", "waits": waits, "marks": marks}
        return
    designed, late = 0.0, []
    for (began, seconds), ended in zip(waits, ends):
        target = round(began + seconds)  # the clock's whole second, as the program rounds it
        designed += target - began
        late.append(ended - target)
    line_seconds = (8 + station.message_bytes()) * BITS_PER_BYTE / LINE_BPS
    out["fetch_trace"] = {
        "wall": end - start, "designed_waits": designed, "line_seconds": line_seconds,
        "over": (marks["exit"] - start) - designed - line_seconds,
        "startup": waits[0][0] - start, "wait_late_ms": [1000 * x for x in late],
        "reply_over_line_ms": 1000 * (last_read - marks["request"] - line_seconds),
        "message_to_hangup_ms": 1000 * (waits[2][0] - last_read),
        "close_to_exit_ms": 1000 * (marks["exit"] - marks["closed"]),
    }


def fetch_idle(args, root, out):
    """A data centre that never answers: the CPU of ten seconds in the dial
    wait (the clock) and ten in the reply wait (the port)."""
    station = Station(args, root, "fetch-idle", scenario="silence")
    try:
        process = subprocess.Popen([halvidor_path(args)], cwd=station.dir, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start = now()
        time.sleep(7)
        clock = idle(process.pid)
        time.sleep(max(0, 45 - (now() - start)))
        port = idle(process.pid)
        process.wait(120)
        out["fetch_idle"] = {"clock": clock, "port": port,
                             "result": open(os.path.join(station.dir, "BREVANOR.MSG"), encoding="latin-1").read().strip()}
    finally:
        station.close()


def fetch_large(args, root, out):
    """A data message of 1 MiB from a stand-in modem: what halvidor makes of
    it and the memory it takes for it."""
    station = Station(args, root, "fetch-large", simulator=False)
    master, slave = os.openpty()
    os.symlink(os.ttyname(slave), os.path.join(station.dir, "COM1"))
    os.set_blocking(master, False)
    size = 1 << 20
    stamp = time.strftime("%m-%d-%Y") + time.strftime("%I:%M:%S%p")
    message = b"0" * (size - 22) + b" " + stamp.encode() + b"\r\n"
    done = threading.Event()

    def modem():
        heard = b""
        state = "dial"
        sent = 0
        while not done.is_set():
            try:
                heard += os.read(master, 4096)
            except BlockingIOError:
                pass
            except OSError:
                time.sleep(0.01)
            if state == "dial" and b"ATDT" in heard and heard.endswith(b"\r"):
                os.write(master, b"\r\nCONNECT 2400\r\n")
                state, heard = "request", b""
            elif state == "request" and re.search(rb"F.{6}\r", heard):
                state = "message"
            elif state == "message" and sent < len(message):
                try:
                    sent += os.write(master, message[sent:sent + 1024])
                except BlockingIOError:
                    pass
            time.sleep(0.004)

    thread = threading.Thread(target=modem, daemon=True)
    thread.start()
    try:
        result = run_timed(args, station)
    finally:
        done.set()
        thread.join()
        os.close(master)
        os.close(slave)
        station.close()
    out["fetch_large"] = result


# --- the window ------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Window:
    """The station's window on an X display: its pixels, keys and buttons
    through XTest, so that each input has its own exact time."""
    ZPIXMAP = 2

    def __init__(self, display, window_id):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("no display " + display)
        self.id = window_id
        self.root = x.XDefaultRootWindow(self.dpy)
        self.look_times, self.look_gaps, self.last_look = [], [], None

    def region(self, left, top, width, height):
        """RGB of each pixel, row by row."""
        image = self.x.XGetImage(self.dpy, self.id, left, top, width, height, 0xFFFFFFFF, self.ZPIXMAP)
        if not image:
            return None
        pixels = [self.x.XGetPixel(image, i, j) & 0xFFFFFF for j in range(height) for i in range(width)]
        self.x.XDestroyImage(image)
        return pixels

    def pixel(self, x, y):
        got = self.region(x, y, 1, 1)
        return None if got is None else got[0]

    def matches(self, points):
        return all(self.pixel(x, y) == rgb for x, y, rgb in points)

    def look(self, seen):
        """One look at the window: whether `seen()` holds, with the look's
        duration and the gap since the look before kept for the record."""
        start = now()
        found = seen()
        end = now()
        self.look_times.append(end - start)
        if self.last_look is not None:
            self.look_gaps.append(end - self.last_look)
        self.last_look = end
        return found

    def watch(self, seen, timeout):
        """The moment `seen()` first holds, looking again and again."""
        self.last_look = None
        end = now() + timeout
        while now() < end:
            if self.look(seen):
                return now()
            time.sleep(LOOK_PAUSE)
        return None

    def wait(self, points, timeout=20.0):
        """The moment the pixels are as given."""
        shown = self.watch(lambda: self.matches(points), timeout)
        if shown is None:
            raise RuntimeError("pixels never became %s: %s" % ([(x, y, "%06X" % c) for x, y, c in points],
                                                              ["%06X" % (self.pixel(x, y) or 0) for x, y, _ in points]))
        return shown

    def wait_any(self, choices, timeout=20.0):
        """Which of the sets of pixels came first."""
        end = now() + timeout
        while now() < end:
            for i, points in enumerate(choices):
                if self.matches(points):
                    return i
            time.sleep(LOOK_PAUSE)
        raise RuntimeError("none of the screens came")

    def held(self, down, up, hold, seen, timeout=20.0):
        """Sends `down`, then `up` after `hold` seconds, looking at the window
        from the press on until `seen()` holds. The moments of the press,
        of the release and of the picture (the end of the look that found it)."""
        self.last_look = None
        pressed = now()
        down()
        self.x.XFlush(self.dpy)
        released = shown = None
        while released is None or shown is None:
            if released is None and now() - pressed >= hold:
                up()
                self.x.XFlush(self.dpy)
                released = now()
            if shown is None and self.look(seen):
                shown = now()
            if now() - pressed > timeout:
                if released is None:
                    up()
                    self.x.XFlush(self.dpy)
                raise RuntimeError("the window never showed the answer")
            time.sleep(LOOK_PAUSE)
        self.x.XSync(self.dpy, 0)
        return pressed, released, shown

    def key(self, name, seen=lambda: True, hold=KEY_HOLD):
        """Presses and lets go of a key: the moments of press, release and picture."""
        self.x.XSetInputFocus(self.dpy, self.id, 1, 0)
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.x.XSync(self.dpy, 0)
        return self.held(lambda: self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0),
                         lambda: self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0), hold, seen)

    def click(self, button, x, y, seen=lambda: True, hold=BUTTON_HOLD):
        """A button held a moment at a pixel of the window: the moments of press, release and picture."""
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.dpy, self.id, self.root, x, y, ctypes.byref(rx), ctypes.byref(ry),
                                     ctypes.byref(child))
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, rx.value, ry.value, 0)
        self.x.XSync(self.dpy, 0)
        time.sleep(0.1)
        return self.held(lambda: self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0),
                         lambda: self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0), hold, seen)

    def close_request(self):
        """WM_DELETE_WINDOW, as a window manager asks a window to close."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
        e = ClientMessage()
        e.type = 33
        e.window = self.id
        e.message_type = self.x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        e.format = 32
        e.data[0] = self.x.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.x.XSendEvent(self.dpy, self.id, 0, 0, ctypes.byref(e))
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = now() + 20
    while not number.endswith(b"\n") and now() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        stop(server)
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number.decode().strip()


def find_window(display, timeout=20):
    end = now() + timeout
    while now() < end:
        got = subprocess.run(["xdotool", "search", "--name", "Pelorix"], capture_output=True, text=True,
                             env=dict(os.environ, DISPLAY=display))
        if got.stdout.split():
            return int(got.stdout.split()[0])
        time.sleep(0.01)
    raise RuntimeError("no window")


# Places on the window (scale 1: 640 x 480; the text mode's 400 rows have
# bands of 40 rows above and below).
BLUE, WHITE, BLACK, GREEN, YELLOW = 0x0000AA, 0xFFFFFF, 0x000000, 0x00AA00, 0xFFFF55
MENU = [(0, 40, BLUE), (409, 153, WHITE), (0, 20, BLACK)]
NOTICE = [(152, 200, BLUE), (0, 40, BLACK), (409, 153, BLACK)]
# The ocean one pixel in from the corner, and the legend's green disc.
AREA_MAP = [(1, 478, BLUE), (40, 327, GREEN)]
# The zoom view's yellow legend box and its green disc.
ZOOM = [(541, 400, YELLOW), (639, 400, YELLOW), (590, 363, YELLOW), (590, 451, YELLOW), (551, 375, GREEN)]


def look_cost(window, count=200):
    """What one look at the window takes, by itself, while fwymap waits at
    the menu: the five pixels of the zoom view's check (one request each),
    and the marker's 8 x 16 box (one request); median and longest, in ms."""
    out = {}
    box = (320, 192, 8, 16)
    for name, seen in (("pixels", lambda: [window.pixel(x, y) for x, y, _ in ZOOM]),
                       ("box", lambda: window.region(*box))):
        times = []
        for _ in range(count):
            start = now()
            seen()
            times.append(1000 * (now() - start))
        times.sort()
        out[name] = {"median": times[len(times) // 2], "max": times[-1]}
    return out


def mark_pixel(station):
    """A detector's mark away from every text of the area map, where the
    picture is not green before the plot."""
    xmin, xmax, ymin, ymax = [float(v) for v in open(os.path.join(station.dir, "Xyminmax.txt")).read().split(",")]
    for place in station.detectors:
        if place is None:
            continue
        px = round((place[0] - xmin) * 639 / (xmax - xmin))
        py = round((ymax - place[1]) * 479 / (ymax - ymin))
        if 420 <= px <= 600 and 210 <= py <= 360:
            yield px, py


def session(args, root, mouse, out):
    name = "mouse" if mouse else "keyboard"
    station = Station(args, root, "station-" + name, mouse=mouse)
    server, display = start_xvfb()
    app = None
    result = {}
    try:
        env = dict(os.environ, DISPLAY=display, PELORIX_SCALE="1",
                   PATH=os.pathsep.join([os.path.join(args.bin_dir, "halvidor"),
                                         os.path.join(args.bin_dir, "tools/picem"), os.environ["PATH"]]))
        started = now()
        app = subprocess.Popen([os.path.join(args.bin_dir, "fwymap/fwymap")], cwd=station.dir, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(station.dir, "fwymap.err"), "w"))
        # The parts of the start: fwymap up to the picture viewer it runs,
        # the viewer (its own start, the picture's 1.5 s, its end), and the
        # viewer's end to the menu. The viewer is looked for beside the wait.
        viewer = {}

        def watch_viewer():
            try:
                pid = child_named(app.pid, "picem", 20)
                seen = now()
                # Its start as the kernel keeps it (to a clock tick), for it
                # is seen late by the look through /proc.
                viewer["start"] = min(seen, started_in_monotonic(pid) or seen)
                viewer["end"] = wait_ended(pid, 20)
            except RuntimeError:
                pass

        watcher = threading.Thread(target=watch_viewer, daemon=True)
        watcher.start()
        window = Window(display, find_window(display))
        menu_shown = window.wait(MENU)
        result["start_to_menu"] = menu_shown - started
        watcher.join(5)
        if "end" in viewer:
            result["start_parts"] = {"to_viewer": viewer["start"] - started,
                                     "viewer": viewer["end"] - viewer["start"],
                                     "viewer_to_menu": menu_shown - viewer["end"]}
        result["idle_menu"] = idle(app.pid)
        result["look_cost"] = look_cost(window)

        def answer(name, moments):
            """Press to picture, and release to picture (below 0: shown while held)."""
            pressed, released, shown = moments
            result["press_to_" + name], result["release_to_" + name] = shown - pressed, shown - released
            result.setdefault("look_gap_max", {})[name] = 1000 * max(window.look_gaps, default=0)
            window.look_gaps.clear()

        window.look_gaps.clear()
        answer("map", window.key("Return", lambda: window.matches(AREA_MAP)))  # "Freeway Status" has the focus
        marks = [p for p in mark_pixel(station) if window.pixel(*p) != GREEN][:5]
        fetch = child_named(app.pid, "halvidor", 10)
        fetched = wait_ended(fetch, 120)
        result["fetch_to_plot"] = window.wait([(x, y, GREEN) for x, y in marks]) - fetched
        time.sleep(1)  # the prompts are written, the wait has begun
        result["idle_area_map"] = idle(app.pid)

        if mouse:
            window.look_gaps.clear()
            answer("zoom", window.click(1, 320, 240, lambda: window.matches(ZOOM)))
            time.sleep(1)
            result["idle_zoom"] = idle(app.pid)
            # A button still down when the map is back leaves the map too.
            window.click(3, 320, 240)
            if window.wait_any([AREA_MAP + [(x, y, GREEN) for x, y in marks], MENU]) == 0:
                time.sleep(0.5)
                window.click(3, 320, 240)  # leaves the area map
            else:
                result["right_button_left_both"] = True
        else:
            # The marker from row 13, column 40 to column 41.
            box = (320, 192, 8, 16)
            before = window.region(*box)
            window.look_gaps.clear()
            answer("marker", window.key("Right", lambda: window.region(*box) != before))
            window.look_gaps.clear()
            answer("zoom", window.key("F10", lambda: window.matches(ZOOM)))
            time.sleep(1)
            result["idle_zoom"] = idle(app.pid)
            window.key("Escape")
            window.wait(AREA_MAP + [(x, y, GREEN) for x, y in marks])
            time.sleep(0.5)
            window.key("Escape")  # leaves the area map
        window.wait(MENU)
        if mouse:
            window.key("Tab")
            window.key("Return")  # "Bus and Transit"
            window.wait(NOTICE)
            time.sleep(0.5)
            result["idle_notice"] = idle(app.pid)
            window.key("q")
            window.wait(MENU)
        result["peak_rss_kib"] = peak_rss_kib(app.pid)
        window.close_request()
        app.wait(10)
        window.close()
    except Exception as error:  # the figures so far, and what went wrong
        result["error"] = "%s: %s" % (type(error).__name__, error)
    finally:
        stop(app)
        stop(server)
        station.close()
    out["station_" + name] = result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--src-dir", required=True)
    parser.add_argument("--only", choices=["fetch", "station"])
    args = parser.parse_args()
    args.bin_dir, args.src_dir = os.path.abspath(args.bin_dir), os.path.abspath(args.src_dir)
    root = tempfile.mkdtemp(prefix="pelorix-bench-")
    out = {"key_hold": KEY_HOLD, "button_hold": BUTTON_HOLD}
    # The fetch program's rows first, then the window sessions: a fetch's CPU
    # is mostly its wakes, each of which costs more while the sessions keep
    # the other cores busy (Xvfb and the harness looking at the window), as
    # the station itself never does.
    stages = []
    if args.only in (None, "fetch"):
        stages.append([fetch_whole, fetch_traced, fetch_idle, fetch_large])
    if args.only in (None, "station"):
        stages.append([lambda a, r, o: session(a, r, True, o), lambda a, r, o: session(a, r, False, o)])
    for jobs in stages:
        threads = []
        for job in jobs:
            def run(job=job):
                try:
                    job(args, root, out)
                except Exception as error:
                    out.setdefault("errors", []).append("%s: %s" % (type(error).__name__, error))
            threads.append(threading.Thread(target=run))
            threads[-1].start()
        for thread in threads:
            thread.join()
    shutil.rmtree(root, ignore_errors=True)
    json.dump(out, sys.stdout, indent=1, sort_keys=True)
    print()


if __name__ == "__main__":
    main()
