#!/bin/bash
# fwymap-history on real detector data: four Tuesdays of October 2025
# imported, written out the same under any zone, drawn, and the usual class
# resting on the Tuesdays before; the command's refusals.
set -euo pipefail
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cmd="$BIN_DIR/fwymap/fwymap-history"
pems="$SRC_DIR/tools/pemsconvert/d07-2025-10"
fail() { echo "FAIL: $*" >&2; exit 1; }
station="$top/station"
mkdir "$station"
cp "$SRC_DIR/data/Sensor.utm" "$SRC_DIR/data/Sensor.loc" "$station/"

# Nothing kept yet: said, and no file made.
if (cd "$station" && "$cmd" export >/dev/null 2>"$top/err"); then fail "export without a history"; fi
grep -q "no history here: FWYHIST.DB is missing" "$top/err" || fail "$(cat "$top/err")"
[ ! -e "$station/FWYHIST.DB" ] || fail "a reader made a history"

# A day of the district, and a file with a bad line in it.
{ zcat "$pems/d07_text_station_5min_2025_10_14.txt.gz"; echo "10/14/2025 08:00:00,715898,7"; } > "$top/tuesday.txt"
"$cmd" --station "$station" import-pems "$pems/d07_text_station_5min_2025_10_07.txt.gz" "$top/tuesday.txt" \
  "$pems/d07_text_station_5min_2025_10_21.txt.gz" "$pems/d07_text_station_5min_2025_10_28.txt.gz" > "$top/out"
grep -q "d07_text_station_5min_2025_10_07.txt.gz: 20448 lines, 288 intervals kept, 20448 lines of the region's stations$" \
  "$top/out" || fail "import: $(cat "$top/out")"
grep -q "tuesday.txt: 20449 lines, 288 intervals kept, 20448 lines of the region's stations; malformed lines skipped: 1$" \
  "$top/out" || fail "import: $(cat "$top/out")"

# The same rows in any zone, the times as written in Los Angeles.
n=0
for zone in UTC America/Los_Angeles Asia/Kolkata; do
  n=$((n + 1))
  (cd "$station" && TZ=$zone "$cmd" export --day 2025-10-07 --route 5 --dir N) > "$top/export-$n.csv"
done
cmp "$top/export-1.csv" "$top/export-2.csv" || fail "export moves with the zone"
cmp "$top/export-1.csv" "$top/export-3.csv" || fail "export moves with the zone"
[ "$(head -1 "$top/export-1.csv")" = "time,line,station,route,direction,postmile,class,observed" ] || fail "header"
# I-5 North's 110 detector lines at each of the day's 288 intervals.
[ "$(wc -l < "$top/export-1.csv")" -eq $((1 + 288 * 110)) ] || fail "rows: $(wc -l < "$top/export-1.csv")"
grep -q "^2025-10-07T00:00:00-07:00,27,1204982,5,N,98.818,,$" "$top/export-1.csv" || fail "a line without data"
grep -q "^2025-10-07T17:30:00-07:00,[0-9]*,[0-9]*,5,N,[0-9.]*,2,100$" "$top/export-1.csv" || fail "no slow value at 17:30"
grep -q "^2025-10-07T08:00:00-07:00,[0-9]*,[0-9]*,5,N,[0-9.]*,[0-3],0$" "$top/export-1.csv" || fail "no filled-in value"
all=$(cd "$station" && "$cmd" export | wc -l)
[ "$all" -eq $((1 + 4 * 288 * 2000)) ] || fail "whole export: $all rows"

# The pictures.
(cd "$station" && "$cmd" plot --route 5 --dir N --day 2025-10-07 "$top/i5.png" &&
  "$cmd" plot --route 5 --dir N --marks shapes "$top/i5.svg")
[ "$(head -c 8 "$top/i5.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "no PNG"
grep -q "I-5 North, Tuesday 2025-10-28 (288 fetches)" "$top/i5.svg" || fail "the newest day's title"
grep -q '>I-10</text>' "$top/i5.svg" || fail "no interchange named"
grep -q 'fill="#FFFFFF"' "$top/i5.svg" || fail "no slow value in the shapes style's white"

# The usual class rests on the Tuesdays before; two are not enough.
(cd "$station" && "$cmd" usual --route 5 --dir N --at 17:30 --day 2025-10-28) > "$top/usual"
grep -q "^# I-5 North at 17:30: Tuesday 2025-10-28 against the usual weekday of the eight weeks before (3 days)$" \
  "$top/usual" || fail "usual: $(head -1 "$top/usual")"
grep -q "^line,station,postmile,location,class,usual,days$" "$top/usual" || fail "usual header"
grep -q ",[0-3],[0-3],3$" "$top/usual" || fail "no detector resting on three days"
out=$(cd "$station" && "$cmd" usual --route 5 --dir N --at 17:30 --day 2025-10-21) || fail "status $?"
[ "$out" = "not enough history" ] || fail "usual on two days: $out"

# history_days keeps the days counted back from the newest kept.
printf 'history_days = 10\r\n' > "$station/fwymap.cfg"
"$cmd" --station "$station" import-pems "$pems/d07_text_station_5min_2025_10_27.txt.gz" >/dev/null
days=$(cd "$station" && "$cmd" export | cut -c1-10 | sort -u | grep -v time | tr '\n' ' ')
[ "$days" = "2025-10-21 2025-10-27 2025-10-28 " ] || fail "days kept: $days"

# Refusals: a word the command does not know, a bad direction, a file that is not there.
expect() {
  local want=$1 text=$2
  shift 2
  local status=0
  (cd "$station" && "$cmd" "$@") >/dev/null 2>"$top/err" || status=$?
  [ "$status" -eq "$want" ] || fail "$* ended $status, not $want"
  grep -qF -e "$text" "$top/err" || fail "$*: $(cat "$top/err")"
}
expect 2 "unknown command remember" remember
expect 2 "--dir wants a direction letter: N, S, E or W" plot --route 5 --dir X "$top/x.png"
expect 2 "--day wants a day of the calendar, YYYY-MM-DD" export --day 2025-02-30
expect 2 "plot writes OUT.png or OUT.svg" plot --route 5 --dir N "$top/x.gif"
expect 2 "usual wants --at HH:MM" usual --route 5 --dir N --at 25:00
expect 1 "no detector of SR-8 North here" plot --route 8 --dir N "$top/x.png"
expect 1 "cannot read $top/none.txt.gz" import-pems "$top/none.txt.gz"
echo "history command: ok"
