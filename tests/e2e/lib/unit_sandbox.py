#!/usr/bin/env python3
"""unit_sandbox.py [--keep DIR]... UNIT -- COMMAND...: runs COMMAND under the
sandbox that the [Service] section of the systemd unit UNIT asks for, as far
as a machine without systemd running can make it (root only):

  UMask                      the umask
  NoNewPrivileges            prctl(PR_SET_NO_NEW_PRIVS)
  ProtectSystem, ProtectHome read-only (or empty) mounts in a mount namespace
  ReadWritePaths             writable again within them
  PrivateTmp                 an empty /tmp and /var/tmp of its own
  DevicePolicy, DeviceAllow  a cgroup of the devices controller
  RestrictAddressFamilies    a seccomp filter on socket() and socketpair()

Anything else in the unit is not emulated. --keep DIR keeps a directory of
the host's /tmp (the test's own files, standing in for installed ones)
visible, read-only, in the private /tmp. Exits with COMMAND's status.
"""

import ctypes
import os
import signal
import stat
import struct
import subprocess
import sys
import tempfile

LIBC = ctypes.CDLL(None, use_errno=True)
CLONE_NEWNS = 0x00020000
PR_SET_NO_NEW_PRIVS = 38
PR_SET_SECCOMP = 22
SECCOMP_MODE_FILTER = 2
FAMILIES = {"AF_UNIX": 1, "AF_LOCAL": 1, "AF_INET": 2, "AF_INET6": 10, "AF_NETLINK": 16, "AF_PACKET": 17}
# What DevicePolicy=closed allows besides the list.
PSEUDO_DEVICES = ["/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom", "/dev/tty", "/dev/ptmx"]


def read_unit(path):
    settings = {}
    section = None
    for raw in open(path):
        line = raw.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("["):
            section = line
            continue
        if section != "[Service]" or "=" not in line:
            continue
        key, value = line.split("=", 1)
        if value == "":
            settings[key] = []
        else:
            settings.setdefault(key, []).append(value)
    return settings


def last(settings, key, default=""):
    values = settings.get(key) or [default]
    return values[-1]


def run(*args):
    subprocess.run(args, check=True)


def char_majors(name):
    majors, in_char = [], False
    for line in open("/proc/devices"):
        if line.startswith("Character"):
            in_char = True
        elif line.startswith("Block"):
            in_char = False
        elif in_char and line.split()[1:] == [name]:
            majors.append(int(line.split()[0]))
    return majors


def device_rules(settings):
    rules = []
    entries = [(path, "rwm") for path in PSEUDO_DEVICES] + [("char-pts", "rw")]
    for value in settings.get("DeviceAllow", []):
        device, _, access = value.partition(" ")
        entries.append((device, access.strip() or "rwm"))
    for device, access in entries:
        if device.startswith("char-"):
            rules += ["c %d:* %s" % (major, access) for major in char_majors(device[5:])]
        elif os.path.exists(device):
            info = os.stat(device)
            kind = "c" if stat.S_ISCHR(info.st_mode) else "b"
            rules.append("%s %d:%d %s" % (kind, os.major(info.st_rdev), os.minor(info.st_rdev), access))
    return rules


def seccomp_families(names):
    allowed = sorted({FAMILIES[n] for n in names if n in FAMILIES})
    ld_abs = lambda k: struct.pack("HBBI", 0x20, 0, 0, k)
    ret = lambda k: struct.pack("HBBI", 0x06, 0, 0, k)
    jeq = lambda k, jt, jf: struct.pack("HBBI", 0x15, jt, jf, k)
    allow, refuse = 0x7FFF0000, 0x00050000 | 97  # EAFNOSUPPORT
    program = [ld_abs(4), jeq(0xC000003E, 1, 0), ret(allow), ld_abs(0), jeq(41, 2, 0), jeq(53, 1, 0), ret(allow),
               ld_abs(16)]
    for index, family in enumerate(allowed):
        program.append(jeq(family, len(allowed) - index, 0))
    program += [ret(refuse), ret(allow)]
    code = b"".join(program)
    buffer = ctypes.create_string_buffer(code)
    fprog = struct.pack("HxxxxxxQ", len(program), ctypes.addressof(buffer))
    if LIBC.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.c_char_p(fprog), 0, 0) != 0:
        sys.exit("unit_sandbox: seccomp: %s" % os.strerror(ctypes.get_errno()))
    return buffer


def mount_points():
    out = subprocess.run(["findmnt", "-rn", "-o", "TARGET"], capture_output=True, text=True, check=True).stdout
    return [line.replace("\\x20", " ") for line in out.splitlines()]


def under(path, top):
    return path == top or path.startswith(top.rstrip("/") + "/")


def enter(settings, keep):
    here = os.getcwd()
    if LIBC.unshare(CLONE_NEWNS) != 0:
        sys.exit("unit_sandbox: unshare: %s" % os.strerror(ctypes.get_errno()))
    run("mount", "--make-rprivate", "/")
    private = []
    if last(settings, "PrivateTmp", "no") in ("yes", "true", "1"):
        holder = tempfile.mkdtemp(prefix="unit-sandbox.", dir="/dev/shm")
        for n, path in enumerate(keep):
            os.mkdir(os.path.join(holder, str(n)))
            run("mount", "--bind", path, os.path.join(holder, str(n)))
        for path in ("/tmp", "/var/tmp"):
            run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", path)
            private.append(path)
        for n, path in enumerate(keep):
            os.makedirs(path, exist_ok=True)
            run("mount", "--bind", os.path.join(holder, str(n)), path)
            run("umount", os.path.join(holder, str(n)))
            run("mount", "-o", "remount,bind,ro", path)
            os.rmdir(os.path.join(holder, str(n)))
        os.rmdir(holder)
    home = last(settings, "ProtectHome", "no")
    for path in ("/home", "/root", "/run/user"):
        if not os.path.isdir(path) or home in ("no", "false", "0"):
            continue
        if home == "read-only":
            run("mount", "--bind", path, path)
            run("mount", "-o", "remount,bind,ro", path)
        else:  # yes, tmpfs: nothing of it to be seen
            run("mount", "-t", "tmpfs", "-o", "ro,mode=%s" % ("755" if home == "tmpfs" else "000"), "tmpfs", path)
    system = last(settings, "ProtectSystem", "no")
    tops = {"strict": ["/"], "full": ["/usr", "/boot", "/efi", "/etc"], "yes": ["/usr", "/boot", "/efi"],
            "true": ["/usr", "/boot", "/efi"]}.get(system, [])
    for point in mount_points():
        if not any(under(point, top) for top in tops):
            continue
        if any(under(point, api) for api in ("/dev", "/proc", "/sys")) or any(under(point, p) for p in private + keep):
            continue
        subprocess.run(["mount", "-o", "remount,bind,ro", point], stderr=subprocess.DEVNULL)
    for value in settings.get("ReadWritePaths", []):
        for path in value.split():
            optional = path.startswith("-")
            path = path.lstrip("-")
            if optional and not os.path.exists(path):
                continue
            run("mount", "--bind", path, path)
            run("mount", "-o", "remount,bind,rw", path)
    # The working directory as the new mounts show it.
    os.chdir(here)


def main():
    args = sys.argv[1:]
    keep = []
    while args and args[0] == "--keep":
        keep.append(os.path.realpath(args[1]))
        args = args[2:]
    if len(args) < 3 or args[1] != "--":
        sys.exit(__doc__)
    settings = read_unit(args[0])
    command = args[2:]
    cgroup = None
    if last(settings, "DevicePolicy", "auto") in ("closed", "strict") or settings.get("DeviceAllow"):
        cgroup = "/sys/fs/cgroup/devices/unit-sandbox.%d" % os.getpid()
        os.mkdir(cgroup)
    child = os.fork()
    if child == 0:
        if cgroup:
            with open(os.path.join(cgroup, "cgroup.procs"), "w") as f:
                f.write(str(os.getpid()))
            with open(os.path.join(cgroup, "devices.deny"), "w") as f:
                f.write("a")
            for rule in device_rules(settings):
                with open(os.path.join(cgroup, "devices.allow"), "w") as f:
                    f.write(rule)
        enter(settings, keep)
        umask = last(settings, "UMask", "")
        if umask:
            os.umask(int(umask, 8))
        if last(settings, "NoNewPrivileges", "no") in ("yes", "true", "1"):
            LIBC.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0)
        families = " ".join(settings.get("RestrictAddressFamilies", [])).split()
        if families:
            seccomp_families(families)
        os.execvp(command[0], command)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: os.kill(child, number))
    while True:
        try:
            _, status = os.waitpid(child, 0)
            break
        except InterruptedError:
            continue
    if cgroup:
        try:
            os.rmdir(cgroup)
        except OSError:
            pass
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
