#!/usr/bin/env python3
"""Opens a published map's page in headless Chromium, from the file system
and from a static web server on loopback, and checks what a reader sees:
the picture loaded (its colours on the screenshot, pixel for pixel), the
data's time and the slow spots in the page, and no request outside the
page's own directory. A copy of the page with two stray references proves
that such requests are seen.

    publish_page.py CHROMIUM PUBLISH_DIR WORK_DIR TEXT...

Each TEXT must appear in the page as the browser has it."""
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading

chromium = sys.argv[1]
publish_dir, work = (os.path.abspath(p) for p in sys.argv[2:4])
texts = sys.argv[4:]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def browse(url, name, *extra):
    """Runs Chromium on url; returns the log of its requests and its output."""
    profile = os.path.join(work, name + ".profile")
    net_log = os.path.join(work, name + ".netlog.json")
    args = [chromium, "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--log-net-log=" + net_log, "--window-size=900,1300",
            "--hide-scrollbars", *extra, url]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium will not start as root without it
    run = subprocess.run(args, capture_output=True, text=True, timeout=90)
    if run.returncode != 0:
        fail(f"{name}: chromium ended with {run.returncode}: {run.stderr[-2000:]}")
    with open(net_log) as f:
        log = json.load(f)
    return log, run.stdout


def page_requests(log):
    """URLs the page asked for. The browser's own background requests carry
    no origin and no request type of a page."""
    names = {number: name for name, number in log["constants"]["logEventTypes"].items()}
    urls = []
    for event in log["events"]:
        params = event.get("params", {})
        if names.get(event["type"]) != "URL_REQUEST_START_JOB" or "url" not in params:
            continue
        if params.get("initiator") == "not an origin" and params.get("request_type") == "other":
            continue
        urls.append(params["url"])
    return urls


def stray_references(dom):
    """src and href values that leave the page's directory: anything but a
    plain name there (with a query) and the empty icon."""
    refs = re.findall(r'(?:src|href|srcset)\s*=\s*"([^"]*)"', dom) + re.findall(r"url\(([^)]*)\)", dom)
    return [r for r in refs if r != "data:," and not re.fullmatch(r"[^/:\\]+", r)]


def colours(png):
    """Pixel count of each colour, by ImageMagick."""
    out = subprocess.run(["convert", png, "-format", "%c", "histogram:info:-"],
                         capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\d+):.*#([0-9A-Fa-f]{6})", line)
        if m:
            counts[m.group(2).upper()] = int(m.group(1))
    return counts


class Server(http.server.ThreadingHTTPServer):
    paths = []


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        self.server.paths.append(self.path)


def serve(root):
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    server.paths = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# The page's picture in the palette colours the page's own text never uses.
picture = {c: n for c, n in colours(os.path.join(publish_dir, "map.png")).items()
           if c not in ("000000", "FFFFFF", "AAAAAA", "555555")}
if not picture:
    fail("map.png holds no colour to look for")

site = os.path.join(work, "site")
shutil.copytree(publish_dir, os.path.join(site, "pub"))
server = serve(site)
base = f"http://127.0.0.1:{server.server_address[1]}/pub/"
file_base = "file://" + os.path.join(site, "pub") + "/"

for name, where in (("file", file_base), ("http", base)):
    url = where + "index.html"
    log, dom = browse(url, name, "--dump-dom")
    for text in texts:
        if text not in dom:
            fail(f"{name}: the page does not show {text!r}")
    for request in page_requests(log):
        if not request.startswith(where):
            fail(f"{name}: the page asked for {request}, outside {where}")
    for ref in stray_references(dom):
        fail(f"{name}: the page refers to {ref}, outside its directory")
    shot = os.path.join(work, name + ".png")
    browse(url, name + "-shot", "--screenshot=" + shot)
    seen = colours(shot)
    for colour, count in picture.items():
        if seen.get(colour, 0) != count:
            fail(f"{name}: the screenshot has {seen.get(colour, 0)} pixels of #{colour}, "
                 f"the picture {count}: it did not load whole")
if any(not path.startswith("/pub/") for path in server.paths):
    fail(f"the server was asked for {server.paths}")
if not any(path.startswith("/pub/map.png") for path in server.paths):
    fail(f"the server was never asked for the picture: {server.paths}")

# The same checks see a page that reaches out: a file beside its directory
# and a picture of another server.
other = serve(work)
stray = os.path.join(site, "stray")
shutil.copytree(publish_dir, stray)
with open(os.path.join(stray, "index.html"), "r+") as f:
    page = f.read().replace(
        "</body>", f'<img src="../up.png"><img src="http://127.0.0.1:{other.server_address[1]}/x.png"></body>')
    f.seek(0)
    f.write(page)
for name, where in (("stray-file", "file://" + stray + "/"),
                    ("stray-http", f"http://127.0.0.1:{server.server_address[1]}/stray/")):
    log, dom = browse(where + "index.html", name, "--dump-dom")
    requests = [r for r in page_requests(log) if not r.startswith(where)]
    refs = stray_references(dom)
    # Files are read without the network: a file page's stray file shows in its references only.
    wanted = ["/x.png"] if name == "stray-file" else ["/x.png", "/up.png"]
    if len(refs) != 2 or not all(any(r.endswith(w) for r in requests) for w in wanted):
        fail(f"{name}: the stray references were not all seen: {refs}, requests {requests}")
server.shutdown()
other.shutdown()

if failures:
    sys.exit(1)
print("publish_page: ok")
