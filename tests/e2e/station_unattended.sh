#!/usr/bin/env bash
# The station left alone, FWYMAP.CFG asking for a fetch every minute and the
# map published: a busy data centre's prompt tries again by itself a minute
# later and the states are plotted; the page tells the busy line, then shows
# the picture. A key pressed meanwhile moves the marker and fetches nothing;
# the zoom view stays as long as it is wanted, also past the minute, and the
# fetch follows on the return. A reader of the published files meanwhile
# only ever finds whole files. A station killed in the middle of writing
# the picture leaves the published files as they were.
. "$SRC_DIR/tests/e2e/station.bash"

settings N
write_speeds 2
pub="$work/pub"
mkdir -p "$pub"
printf 'refresh_minutes = 1\r\npublish_dir = %s\r\n' "$pub" > "$station/FWYMAP.CFG"

# The station time, in seconds, of the first stamped line of the log LOG
# that holds TEXT, or of its last stamped line ("mm-dd-yyyy hh:mm:ss ...").
log_time() {
  local stamp
  stamp=$(tr -d '\r' < "$1" | grep -E "^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8} .*${2:-}" |
    if [ -n "${2:-}" ]; then head -1; else tail -1; fi | cut -c1-19)
  date -d "${stamp:6:4}-${stamp:0:2}-${stamp:3:2} ${stamp:11:8}" +%s
}
# A fetch that began by itself: its first log line a minute after the last
# line of the fetch before, whose log is LOG.
expect_minute_after() {
  local ended began
  ended=$(log_time "$1")
  began=$(log_time "$station/HALVIDOR.LOG" "START HALVIDOR")
  [ $((began - ended)) -ge 59 ] && [ $((began - ended)) -le 63 ] ||
    fail "$2: the fetch began $((began - ended)) s after the last one ended, not a minute"
}
page_says() { grep -qF "$1" "$pub/index.html" || fail "the page does not say $1: $(grep -m1 'Last fetch' "$pub/index.html")"; }

# A reader of the published files, as a web server is, until told to stop:
# each read finds a whole file (a PNG to its last chunk, a page to its end,
# every detector line of the states).
detectors=$(tr -d '\r' < "$station/Sensor.utm" | grep -cv '^END')
python3 - "$pub" "$work/reader.stop" "$detectors" > "$work/reader.out" <<'PY' &
import os, sys, time
pub, stop, detectors = sys.argv[1], sys.argv[2], int(sys.argv[3])
whole = {"map.png": lambda b: b.startswith(b"\x89PNG") and b.endswith(b"IEND\xaeB`\x82"),
         "index.html": lambda b: b.startswith(b"<!DOCTYPE html>") and b.endswith(b"</html>\n"),
         "states.csv": lambda b: b.count(b"\r\n") == detectors + 1 and b.endswith(b"\r\n"),
         "states.geojson": lambda b: b.startswith(b'{"type":"FeatureCollection"') and b.endswith(b"]}\n"),
         "now.json": lambda b: b.startswith(b'{"serial":') and b.endswith(b"]}\n")}
reads = parts = 0
# The test's directory goes away with it, and so does the reader.
while not os.path.exists(stop) and os.path.isdir(pub):
    for name, check in whole.items():
        try:
            data = open(os.path.join(pub, name), "rb").read()
        except FileNotFoundError:
            continue
        reads += 1
        if not check(data):
            parts += 1
            print("part of %s: %d bytes" % (name, len(data)))
    time.sleep(0.002)
print("reads %d parts %d" % (reads, parts))
PY
reader=$!

start_station --speeds "$work/speeds.txt" --scenario busy --scenario normal --scenario normal --scenario normal
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
BUSY_PROMPT=("11|2|BUSY        " "26|2|Press Enter to Refresh" "27|8|Esc to Exit")
wait_texts busy "${BUSY_PROMPT[@]}"
cp "$station/HALVIDOR.LOG" "$work/log-busy"
page_says "Last fetch: BUSY at "
page_says "No map yet"
[ ! -e "$pub/map.png" ] || fail "a picture was published without a plot"

# Nobody answers the prompt: a minute later the station fetches by itself.
wait_fetch by-itself "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
expect_minute_after "$work/log-busy" "from the BUSY prompt"
cp "$station/HALVIDOR.LOG" "$work/log-first"

# A key meanwhile acts as ever and fetches nothing; the zoom view it opens
# is left alone past the minute. The next fetch of its own comes a minute
# of the station's clock (6 s) after this one: with less than half of that
# left, the keys wait for it, so that no fetch falls between them. The published files
# are looked at once the zoom view holds them still.
ended=$(log_time "$work/log-first")
if [ $(($(station_time %s) - ended)) -gt 30 ]; then
  wait_fetch by-itself-again "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
  cp "$station/HALVIDOR.LOG" "$work/log-first"
  ended=$(log_time "$work/log-first")
fi
key Right
wait_texts marker-moved "13|41|<15>"
key F10
wait_texts zoom "26|2|Esc to Exit to Area Map"
cmp -s "$work/log-first" "$station/HALVIDOR.LOG" || fail "a fetch ran between the keys"
page_says "Last fetch: OK at "
page_says "Data of <time id=\"data-time\" datetime=\"$(date -d "@$(station_time %s)" +%Y-%m-%d)T"
check_marks "$work/expected.sta" "$pub/map.png" "$work/by-itself-fetching.png" area \
  $AFTER_PLOT_CELLS 26,2,22 27,8,11
cmp -s <(tr -d '\r' < "$pub/states.csv" | sed 1d | cut -d, -f5 | tr -d '\n') \
  <(tr -d '\n' < "$work/expected.sta" | tr -d '-') || fail "states.csv holds other classes than the fetch"
picture=$(stat -c %i "$pub/map.png")
for _ in $(seq 300); do [ $(($(station_time %s) - ended)) -ge 90 ] && break; sleep 0.1; done
shot "$work/zoom-later.png"
expect_texts "$work/zoom-later.png" "2|40|Brevanor Ostrel Freeway Status Map" "26|2|Esc to Exit to Area Map"
cmp -s "$work/log-first" "$station/HALVIDOR.LOG" || fail "a fetch ran during the zoom view"
key Escape
wait_fetch after-zoom "${KEYBOARD_PROMPTS[@]}" "13|40|<15>"
[ "$(stat -c %i "$pub/map.png")" != "$picture" ] || fail "map.png was written in place, not replaced"
key Escape
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key shift+Tab
key Return
expect_station_end
touch "$work/reader.stop"
wait "$reader"
grep -q "^reads [1-9][0-9]* parts 0$" "$work/reader.out" || fail "the reader found parts: $(cat "$work/reader.out")"
[ -z "$(ls "$pub" | grep -v '^\(map.png\|map.svg\|states.csv\|states.csvt\|states.geojson\|trips.json\|slow.html\|now.json\|index.html\)$')" ] ||
  fail "left in $pub: $(ls "$pub")"
echo "ok   refreshed by itself from the BUSY prompt and after the zoom view; published whole"

# Killed while it writes the picture: once its window is open, fwymap may
# write files of 8 KB at most; the picture is larger, so the kernel ends it
# (SIGXFSZ) in the middle of the picture's copy. The menu is watched in the
# window itself, as Print Screen would write a file too.
for file in map.png states.csv states.geojson index.html; do cp "$pub/$file" "$work/old-$file"; done
start_station --speeds "$work/speeds.txt"
prlimit --pid "$fwymap_pid" --fsize=8192:8192
for _ in $(seq 100); do
  window_shot menu-window
  [ "$(pixels "$work/menu-window.png" 0 40 409 153)" = "0000AA FFFFFF" ] && break
  sleep 0.1
done
key Return
for _ in $(seq 300); do [ -s "$work/fwymap.status" ] && break; sleep 0.1; done
[ "$(cat "$work/fwymap.status")" = 153 ] || fail "fwymap was not ended by SIGXFSZ: $(cat "$work/fwymap.status")"
grep -q "^.\{20\}OK" "$station/BREVANOR.MSG" || fail "the fetch before the kill did not end OK"
for file in map.png states.csv states.geojson index.html; do
  cmp -s "$pub/$file" "$work/old-$file" || fail "$file changed when the station was killed writing it"
done
[ "$(stat -c %s "$pub/map.png.new")" = 8192 ] || fail "no cut-off copy of the picture beside it"
stop_station
echo "ok   killed while publishing: the published files as they were"
echo "station left alone: ok"
