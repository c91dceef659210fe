#!/usr/bin/env python3
"""Makes the seed corpora in corpus/<target>/ from the installed files in
data/: small files whole, large ones cut to a few records, and for the link
target the sessions the modem simulator plays, in the target's event form."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "..", "data")
corpus = os.path.join(here, "corpus")


def read(name):
    with open(os.path.join(data, name), "rb") as f:
        return f.read()


def put(target, name, blob):
    os.makedirs(os.path.join(corpus, target), exist_ok=True)
    with open(os.path.join(corpus, target, name), "wb") as f:
        f.write(blob)


def lines(blob, count):
    return b"".join(l + b"\r\n" for l in blob.split(b"\r\n")[:count])


# Four-line groups: the first groups of each file, an END, a group cut short.
put("group_reader", "coast_head", lines(read("Coast.utm"), 4 * 30) + b"END\r\n")
put("group_reader", "fwy_head", lines(read("Fwy.utm"), 4 * 30))
put("group_reader", "cut_short", lines(read("Coast.utm"), 6))

# Detectors: the first lines and the END; one without a position.
sensors = read("Sensor.utm")
put("sensor_utm", "head", lines(sensors, 60) + b"END\r\n")
put("sensor_utm", "no_position", b"405N012.50,,\r\n" + lines(sensors, 3) + b"END\r\n")

# Free-format lists: both files whole, and the extent one number a line.
put("list_input", "xyminmax", read("Xyminmax.txt"))
put("list_input", "fwylabel", read("Fwylabel.txt"))
put("list_input", "extent_lines", read("Xyminmax.txt").replace(b",", b"\r\n"))

# Strips: the header and the first rows of the first and last strip.
for number in (0, 9):
    blob = read("Map%d.grh" % number)
    width, height = struct.unpack("<HH", blob[7:11])
    rows = 3
    image = struct.pack("<HH", width, rows) + blob[11:11 + (width + 7) // 8 * 4 * rows]
    put("strip", "map%d_head" % number, blob[:5] + struct.pack("<H", len(image)) + image)

# Settings: as installed, written as lines, cut short.
ini = read("BREVANOR.INI")
put("ini", "installed", ini)
put("ini", "as_lines", ini[:4] + b"\r\n" + ini[4:8] + b"\r\n" + ini[12:])
put("ini", "short", ini[:20])

# Result lines of the three forms, and a status line.
put("result_line", "ok", b"10:15:30 12-22-2026 OK" + b" " * 52 + b"\r\n")
put("result_line", "busy", b"12-22-2026 10:15:31 BUSY" + b" " * 50 + b"\r\n")
put("result_line", "error", b"12-22-2026 10:15:31 ERR =  68\r\n")

# The link: sessions as the simulator plays them, relative to the port's opening.
detectors = sum(1 for l in sensors.split(b"\r\n") if l and not l.startswith(b"END"))
states = bytes(b"0123-"[i % 5] for i in range(detectors))
echo = b"ATDT555 0147     \r"
connect = b"\r\nCONNECT 2400\r\n"
message = states + b" 03-05-2024" + b"02:00:30PM" + b"\r\n"


def session(flags, events, start=14 * 3600):
    blob = bytes([flags]) + struct.pack("<I", start)[:3]
    for gap_s, kind, payload in events:
        blob += bytes([int(gap_s * 4), kind]) + struct.pack("<H", len(payload)) + payload
    return blob


normal = [(5.25, 0, echo), (3, 0, connect), (28, 0, message)]
for flags in (0, 1):
    mode = "fetch" if flags else "link"
    put("serial_lines", mode + "_normal", session(flags, normal))
    put("serial_lines", mode + "_busy", session(flags, [(5.25, 0, echo), (3, 0, b"\r\nBUSY\r\n")]))
    put("serial_lines", mode + "_chatter",
        session(flags, normal[:2] + [(28, 0, b"".join(b"\nline %d\r" % i for i in range(8)) + message)]))
    put("serial_lines", mode + "_escape", session(flags, normal[:2] + [(27, 1, b"\x1b"), (1, 0, message)]))
    put("serial_lines", mode + "_silence", session(flags, normal[:2]))
put("serial_lines", "fetch_stale", session(1, normal, start=15 * 3600))
put("serial_lines", "fetch_flood", session(1, [(5.25, 0, echo), (3, 0, connect + b"x" * 4608)]))
put("serial_lines", "fetch_gone", session(1, normal[:2] + [(28, 0, message[:500]), (0.25, 2, b"")]))

# The start-up picture: its header and the first 16 rows of run-length data.
pcx = read("brevanor.pcx")
planes, plane_bytes = pcx[65], struct.unpack("<H", pcx[66:68])[0]
wanted, got, i = 16 * planes * plane_bytes, 0, 128
while got < wanted:
    count = pcx[i] & 0x3F if pcx[i] >= 0xC0 else 1
    i += 2 if pcx[i] >= 0xC0 else 1
    got += count
header = pcx[:10] + struct.pack("<H", 15) + pcx[12:128]
put("pcx", "brevanor_head", header + pcx[128:i])

# Files far larger than their kind: the targets' mark, then how many 256 KiB
# of zeros follow the bytes, past the readers' bounds (Coast.utm's, not
# Fwy.utm's, for the group reader).
def large(target, name, quarter_mebibytes):
    with open(os.path.join(corpus, target, name), "rb") as f:
        blob = f.read()
    put(target, "large", b"\xff\xfe" + bytes([quarter_mebibytes]) + blob)


large("group_reader", "coast_head", 3)
large("sensor_utm", "head", 2)
large("list_input", "xyminmax", 1)
large("strip", "map0_head", 1)
large("ini", "installed", 1)
large("result_line", "ok", 1)

sys.exit(0)
