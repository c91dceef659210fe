#!/usr/bin/env bash
# The station keeping its history: with history_days, a fetch every minute
# and the map published, every plotted fetch is kept in FWYHIST.DB. Held by
# another program, the history costs a fetch its place and nothing else:
# the station goes on fetching, says why once on standard error and on the
# page, and keeps the next fetch when it is free again. A damaged file put
# in its place is moved aside and a new history started.
. "$SRC_DIR/tests/e2e/station.bash"

HISTORY="$BIN_DIR/fwymap/fwymap-history"
[ -x "$HISTORY" ] || fail "$HISTORY is not built"
settings N
write_speeds 2
pub="$work/pub"
mkdir -p "$pub"
printf 'refresh_minutes = 1\r\nhistory_days = 30\r\npublish_dir = %s\r\n' "$pub" > "$station/FWYMAP.CFG"

# The fetches kept, by their times; and the classes of the last one.
kept() { "$HISTORY" --station "$station" export | sed 1d | cut -d, -f1 | sort -u | wc -l; }
last_classes() {
  local last
  last=$("$HISTORY" --station "$station" export | sed 1d | cut -d, -f1 | sort -u | tail -1)
  "$HISTORY" --station "$station" export | grep "^$last," | cut -d, -f7 | tr -d '\n'
}
page_says() { grep -qF "$1" "$pub/index.html" || fail "the page does not say $1: $(grep -m1 'Last fetch' "$pub/index.html")"; }

start_station --speeds "$work/speeds.txt"
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key Return
wait_fetch first "${KEYBOARD_PROMPTS[@]}"
[ "$(kept)" -eq 1 ] || fail "first fetch: $(kept) kept"
[ "$(last_classes)" = "$(tr -d '\n-' < "$work/expected.sta")" ] || fail "the history holds other classes than the fetch"
"$HISTORY" --station "$station" export | sed -n 2p |
  grep -qE "^$(date -u +%Y)-[0-9]{2}-[0-9]{2}T[0-9:]{8}\+00:00,1," || fail "the fetch's time: $("$HISTORY" --station "$station" export | sed -n 2p)"
wait_minute_after "$last_update"
wait_fetch second "${KEYBOARD_PROMPTS[@]}"
[ "$(kept)" -eq 2 ] || fail "second fetch: $(kept) kept"
# Today's pictures beside the page, one a route and direction, linked.
for _ in $(seq 100); do grep -q "Today so far" "$pub/index.html" && break; sleep 0.05; done
page_says '<a href="history-405-N.png?v='
page_says '>I-405 North</a>'
pictures=$(ls "$pub" | grep -c '^history-[0-9]*-[NSEW]\.png$')
[ "$pictures" -eq "$(grep -v "^END" "$station/Sensor.loc" | cut -f3,4 | sort -u | wc -l)" ] || fail "$pictures pictures for the routes"
[ "$(head -c 8 "$pub/history-405-N.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "no PNG"

# Another program holds the history for a write: the next fetch is
# plotted and published, and not kept.
python3 - "$station/FWYHIST.DB" "$work/holding" "$work/release" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
open(sys.argv[2], "w").close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
db.execute("COMMIT")
PY
holder=$!
for _ in $(seq 100); do [ -e "$work/holding" ] && break; sleep 0.05; done
wait_minute_after "$last_update"
wait_fetch held "${KEYBOARD_PROMPTS[@]}"
for _ in $(seq 100); do grep -q "history" "$work/fwymap.err" && break; sleep 0.05; done
grep -qx "fwymap: history: FWYHIST.DB is held by another program past a second" "$work/fwymap.err" ||
  fail "the reason was not said: $(cat "$work/fwymap.err")"
page_says "not kept in the history: FWYHIST.DB is held by another program past a second"
wait_minute_after "$last_update"
wait_fetch still-held "${KEYBOARD_PROMPTS[@]}"
[ "$(grep -c history "$work/fwymap.err")" -eq 1 ] || fail "the reason said more than once: $(cat "$work/fwymap.err")"
touch "$work/release"
wait "$holder"
[ "$(kept)" -eq 2 ] || fail "held: $(kept) kept"
wait_minute_after "$last_update"
wait_fetch free-again "${KEYBOARD_PROMPTS[@]}"
[ "$(kept)" -eq 3 ] || fail "free again: $(kept) kept"
grep -q "not kept in the history" "$pub/index.html" && fail "the page still says the fetch was not kept"

# A damaged file put in its place: moved aside, never deleted, and the
# fetch kept in a new one.
head -c 16384 /dev/urandom > "$work/garbage"
cp "$work/garbage" "$station/FWYHIST.DB.new" && mv "$station/FWYHIST.DB.new" "$station/FWYHIST.DB"
wait_minute_after "$last_update"
wait_fetch damaged "${KEYBOARD_PROMPTS[@]}"
for _ in $(seq 100); do grep -q "damaged" "$work/fwymap.err" && break; sleep 0.05; done
grep -q "^fwymap: history: FWYHIST.DB was damaged: moved aside as FWYHIST.DB.damaged-[0-9-]*, a new history started$" \
  "$work/fwymap.err" || fail "the damage was not said: $(cat "$work/fwymap.err")"
aside=$(ls "$station" | grep '^FWYHIST.DB.damaged-[0-9-]*$')
cmp -s "$station/$aside" "$work/garbage" || fail "the damaged file was not kept aside"
[ "$(kept)" -eq 1 ] || fail "new history: $(kept) kept"
# The two reasons are all the station said; the end of the run is checked
# for anything else.
[ "$(wc -l < "$work/fwymap.err")" -eq 2 ] || fail "more was said: $(cat "$work/fwymap.err")"
: > "$work/fwymap.err"
key Escape
wait_screen menu-again "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
key shift+Tab
key Return
expect_station_end
echo "station history: ok"
