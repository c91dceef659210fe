#!/usr/bin/env python3
"""The table of scripts/bench.sh, from the benchmarks' JSON files and the
whole-program measurements (station.json) in one directory."""
import json
import os
import platform
import subprocess
import sys

FRAME_MS = 1000 / 60


def load(directory, name):
    path = os.path.join(directory, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def medians(data):
    """Median real time of each benchmark, in microseconds, by name."""
    out = {}
    if not data:
        return out
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        out[name] = dict(b, us=b["real_time"] * scale[b["time_unit"]])
    return out


def machine():
    model = "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    load_average = open("/proc/loadavg").read().split()[:3]
    return "%s, %d cores, Linux %s, %s, RelWithDebInfo; load average %s at the end" % (
        model, os.cpu_count(), platform.release(), compiler, " ".join(load_average))


def main():
    directory = sys.argv[1]
    g = {}
    for name in ("area_map_bench", "zoom_view_bench", "cairo_bench", "memory_bench"):
        g.update(medians(load(directory, name + ".json")))
    s = load(directory, "station.json") or {}
    rows = []

    def row(section, what, value, target, met):
        rows.append((section, what, value, target, "" if met is None else ("yes" if met else "**no**")))

    def us(name):
        b = g.get(name)
        return None if b is None else b["us"]

    clear = us("BM_ClearFrame")
    whole_map, whole_zoom = "BM_AreaMap/what:3/detectors:2000", "BM_ZoomView/320/240"
    if clear:
        row("drawing", "frame clear (memset of 307 KB), the yardstick", "%.1f µs" % clear, "", None)
        for name, what, times in (("BM_FirstDrawing/kept:1/detectors:2000",
                                   "DrawAreaMap + PlotDetectors, 2,000 detectors, first drawing of a visit", 60),
                                  ("BM_FirstDrawing/kept:0/detectors:2000",
                                   "  the run's first visit, or strip files changed (nothing kept)", None),
                                  ("BM_AreaMap/what:1/detectors:2000", "  of which DrawAreaMap (10 strips read, put and kept)", None),
                                  ("BM_AreaMap/what:2/detectors:2000", "  of which PlotDetectors", None),
                                  ("BM_AreaMap/what:7/detectors:2000", "DrawAreaMap + PlotDetectors, 2,000 detectors, a redraw", 60),
                                  ("BM_AreaMap/what:5/detectors:2000", "  of which DrawAreaMap (10 strips read and compared, the kept picture put back)", None),
                                  (whole_zoom, "one whole zoom view (pick 320,240; files read)", 80)):
            t = us(name)
            if t is None:
                continue
            value = "%.0f µs = %.0f x clear" % (t, t / clear)
            if times is not None:
                row("drawing", what, value, "≤ %d x clear (%.0f µs)" % (times, times * clear), t <= times * clear)
            elif "PlotDetectors" in what:
                per = 1000 * t / 2000
                row("drawing", what, value + ", %.1f ns a detector" % per, "≤ 20 ns a detector", per <= 20)
            else:
                row("drawing", what, value, "", None)
        zooms = [b["us"] for n, b in g.items() if n.startswith("BM_ZoomView/")]
        if zooms:
            row("drawing", "  zoom views, six picks: fastest / slowest", "%.0f / %.0f µs" % (min(zooms), max(zooms)),
                "", None)
        # How the cost grows with the table: the map's share stays, the plot's grows.
        for n in (250, 500, 1000, 2000):
            both, plot = us("BM_AreaMap/what:3/detectors:%d" % n), us("BM_AreaMap/what:2/detectors:%d" % n)
            if both is not None and plot is not None:
                row("growth", "DrawAreaMap + PlotDetectors, %s detectors" % format(n, ","),
                    "%.0f µs = %.0f x clear; the plot %.1f µs, %.1f ns a detector" % (
                        both, both / clear, plot, 1000 * plot / n), "", None)
        for n in (500, 1000, 2200):
            t = us("BM_ZoomViewSegments/segments:%d" % n)
            if t is not None:
                target, met = ("≤ 100 x clear (%.0f µs)" % (100 * clear), t <= 100 * clear) if n == 2200 else ("", None)
                row("growth", "one zoom view (pick 320,240), %s segments in Fwy.utm" % format(n, ","),
                    "%.0f µs = %.0f x clear" % (t, t / clear), target, met)
    for what, ours, theirs in (("area map lines and discs", "BM_AreaMapLinesAndDiscs_Screen",
                                "BM_AreaMapLinesAndDiscs_Cairo"),
                               ("zoom view lines and discs", "BM_ZoomLinesAndDiscs_Screen",
                                "BM_ZoomLinesAndDiscs_Cairo")):
        a, b = us(ours), us(theirs)
        if a is not None and b is not None:
            row("drawing", "%s: screen vs cairo (no antialiasing)" % what,
                "%.0f µs vs %.0f µs (cairo %.1f x slower)" % (a, b, b / a), "faster than cairo", a < b)
    whole, cairo_lines = us(whole_map), us("BM_AreaMapLinesAndDiscs_Cairo")
    if whole is not None and cairo_lines is not None:
        row("drawing", "whole area map + plot vs cairo's lines and discs alone",
            "%.0f µs vs %.0f µs" % (whole, cairo_lines), "faster than cairo", whole < cairo_lines)

    for key, what in (("station_mouse", "mouse"), ("station_keyboard", "keyboard")):
        r = s.get(key, {})
        for field, label in (("idle_menu", "menu"), ("idle_notice", "a notice"),
                             ("idle_area_map", "area map, %s wait" % what), ("idle_zoom", "zoom view, %s wait" % what)):
            if field in r:
                p = r[field]
                row("idle", "fwymap, %s (10 s)" % label, "%.3f %% (ticks: %.2f %%)" % (p["percent"], p["percent_ticks"]),
                    "< 1 % of a core", p["percent"] < 1)
    fi = s.get("fetch_idle")
    if fi:
        for field, label in (("clock", "halvidor on the clock (dial wait)"), ("port", "halvidor on the port (reply wait)")):
            p = fi[field]
            row("idle", label + " (10 s)", "%.3f %% (ticks: %.2f %%)" % (p["percent"], p["percent_ticks"]),
                "< 1 % of a core", p["percent"] < 1)

    ft, tr = s.get("fetch_time"), s.get("fetch_trace")
    if ft:
        row("fetch", "whole halvidor run (/usr/bin/time), result", "%.2f s, %s" % (ft["time_wall"], ft["result"][20:32].strip()),
            "", None)
        wakes = ft.get("wakes")
        per_wake = " over %d waits, %.0f µs each" % (wakes, 1e6 * ft["cpu"] / wakes) if wakes else ""
        row("fetch", "CPU of the run (user + system)", "%.1f ms%s" % (1000 * ft["cpu"], per_wake), "< 20 ms",
            ft["cpu"] < 0.020)
    if tr and "over" in tr:
        row("fetch", "waits as rounded (5+30+2+1 s) + message on the line at 2400 bps",
            "%.3f s + %.3f s" % (tr["designed_waits"], tr["line_seconds"]), "", None)
        row("fetch", "the run beyond that (strace run)", "%.1f ms" % (1000 * tr["over"]), "< 50 ms", tr["over"] < 0.050)
        row("fetch", "  start to the first wait; waits ending late",
            "%.1f ms; %s ms" % (1000 * tr["startup"], ", ".join("%.1f" % x for x in tr["wait_late_ms"])), "", None)
        row("fetch", "  reply beyond its line time; message to hang-up; port closed to exit",
            "%.1f ms; %.1f ms; %.1f ms" % (tr["reply_over_line_ms"], tr["message_to_hangup_ms"], tr["close_to_exit_ms"]),
            "", None)
    elif tr:
        row("fetch", "strace run", tr.get("error", "?"), "", False)

    for key, what in (("station_mouse", "mouse"), ("station_keyboard", "keyboard")):
        r = s.get(key, {})
        if "start_to_menu" in r:
            t = r["start_to_menu"] - 1.5
            parts = r.get("start_parts")
            value = "%.0f ms" % (1000 * t)
            if parts:
                value += ": to the picture viewer's start %.0f, the viewer beyond its 1.5 s %.0f, its end to the menu %.0f" % (
                    1000 * parts["to_viewer"], 1000 * (parts["viewer"] - 1.5), 1000 * parts["viewer_to_menu"])
            row("latency", "start to the menu, less the picture's 1.5 s (%s)" % what, value, "< 80 ms", t < 0.080)
        key_hold, button_hold = 1000 * s.get("key_hold", 0.05), 1000 * s.get("button_hold", 0.08)

        def release(t):
            return "shown %.1f ms before the release" % (-1000 * t) if t < 0 else "%.1f ms after the release" % (1000 * t)

        if "press_to_map" in r and "fetch_to_plot" in r:
            t = r["press_to_map"] + r["fetch_to_plot"]
            row("latency", "\"Freeway Status\" to the map drawn, fetch aside (%s; key held %.0f ms)" % (what, key_hold),
                "%.1f ms: key down to map %.1f (%s) + fetch end to plot %.1f" % (
                    1000 * t, 1000 * r["press_to_map"], release(r["release_to_map"]), 1000 * r["fetch_to_plot"]),
                "< 30 ms", t < 0.030)
        if "press_to_marker" in r:
            t = r["press_to_marker"]
            row("latency", "arrow key to the moved marker on the window (key held %.0f ms)" % key_hold,
                "%.1f ms from the key down (%s)" % (1000 * t, release(r["release_to_marker"])),
                "within a frame (%.1f ms)" % FRAME_MS, 1000 * t < FRAME_MS)
        if "press_to_zoom" in r:
            held = "button held %.0f ms" % button_hold if what == "mouse" else "F10 held %.0f ms" % key_hold
            files = (us(whole_zoom) or 0) / 1000  # the whole view with its files, as drawn in memory
            row("latency", "pick to the zoom view on the window (%s; %s)" % (what, held),
                "%.1f ms from the press (%s)" % (1000 * r["press_to_zoom"], release(r["release_to_zoom"])),
                "< 30 ms + the view with its files (%.1f ms)" % files, 1000 * r["press_to_zoom"] < 30 + files)
        if "look_cost" in r:
            c = r["look_cost"]
            gaps = r.get("look_gap_max", {})
            row("latency", "harness: one look at the window (%s session): 5 pixels / an 8 x 16 box, median (longest)" % what,
                "%.2f (%.2f) / %.2f (%.2f) ms; longest gap between looks while watching: %s" % (
                    c["pixels"]["median"], c["pixels"]["max"], c["box"]["median"], c["box"]["max"],
                    ", ".join("%s %.1f ms" % (k, v) for k, v in sorted(gaps.items()))),
                "gaps < a quarter frame (%.1f ms)" % (FRAME_MS / 4),
                bool(gaps) and max(gaps.values()) < FRAME_MS / 4)
        if r.get("right_button_left_both"):
            row("latency", "right button in the zoom view (held 80 ms)", "left the zoom view and the area map", "", None)
        if "error" in r:
            row("latency", "fwymap session (%s)" % what, r["error"], "", False)

    for key, what in (("station_mouse", "mouse"), ("station_keyboard", "keyboard")):
        r = s.get(key, {})
        if r.get("peak_rss_kib"):
            row("memory", "fwymap with its window, peak RSS (%s session)" % what, "%.1f MiB" % (r["peak_rss_kib"] / 1024),
                "< 40 MiB", r["peak_rss_kib"] < 40 * 1024)
    if ft:
        row("memory", "halvidor, peak RSS of a whole run", "%.2f MiB" % (ft["max_rss_kib"] / 1024), "< 4 MiB",
            ft["max_rss_kib"] < 4 * 1024)
    fl = s.get("fetch_large")
    if fl:
        row("memory", "halvidor given a 1 MiB data message: result, peak RSS",
            "%s, %.2f MiB" % (fl["result"][20:32].strip(), fl["max_rss_kib"] / 1024),
            "< 2 MiB beyond a normal run", ft is not None and fl["max_rss_kib"] - ft["max_rss_kib"] < 2048)
    for name, what in (("BM_WriteStatusLine_Longest", "longest status line (32,745 states) written (SENSOR.STA), heap peak"),
                       ("BM_ReadStatusLine_Longest", "longest status line read into StatusText, heap peak")):
        b = g.get(name)
        if b is not None:
            peak = b.get("peak_per_size", 0)
            row("memory", what, "%.5f x its size" % peak, "< 2 x its size", peak < 2)
    for error in s.get("errors", []):
        row("errors", "measurement failed", error, "", False)

    print("Machine: " + machine())
    print()
    print("| part | what | measured | target | met |")
    print("|---|---|---|---|---|")
    for section, what, value, target, met in rows:
        print("| %s | %s | %s | %s | %s |" % (section, what, value, target, met))


if __name__ == "__main__":
    main()
