#!/usr/bin/env bash
# mapshot in a station directory whose files are not what they should be:
# a FIFO, a directory, a link to /dev/zero or an 8 GB file under a station
# file's name is refused at once with the file's message, under a memory
# and a time limit, and left as it was. Files edited on Linux (LF line ends,
# no END, blank lines after) and a second spelling of the status file's name
# give the very pictures of the installed station.
set -euo pipefail
. "$SRC_DIR/tests/e2e/unlucky_files.bash"
mapshot="$BIN_DIR/tools/mapshot/mapshot"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$FAKETIME_LIB" ] || { echo "SKIP: libfaketime is not installed ($FAKETIME_LIB)"; exit 0; }
export TZ=UTC
# The sanitizer runtime would insist on coming before libfaketime.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

FILES=(Coast.utm Xyminmax.txt Sensor.utm Fwy.utm Fwylabel.txt Map{0,1,2,3,4,5,6,7,8,9}.grh)
ZOOM=320,240  # the middle of the region: freeways, labels, coast

new_station() {
  local dir="$work/$1" name detectors
  mkdir "$dir"
  for name in "${FILES[@]}"; do cp "$SRC_DIR/data/$name" "$dir/"; done
  detectors=$(tr '\r' '\n' < "$dir/Sensor.utm" | grep -cv '^END' || true)
  awk -v n="$detectors" 'BEGIN { for (i = 0; i < n; i++) printf "%s", substr("0123-", i % 5 + 1, 1); printf "\r\n" }' \
    > "$dir/SENSOR.STA"
  echo "$dir"
}

# shot DIR OUT [--zoom X,Y]: the picture of that station, its clock standing
# still so that pictures can be compared whole.
shot() {
  local dir=$1 out=$2
  shift 2
  (cd "$dir" && LD_PRELOAD=$FAKETIME_LIB FAKETIME="2026-12-22 10:15:00" limited 20 "$mapshot" "$@" "$out")
}

installed=$(new_station installed)
shot "$installed" "$work/area.png" || fail "the installed station's map: exit $?"
shot "$installed" "$work/zoom.png" --zoom "$ZOOM" || fail "the installed station's zoom view: exit $?"

# NAME|KIND|VIEW|what mapshot says (after "mapshot: ")
cases=(
  "Coast.utm|fifo|area|Coast.utm cannot be read: not a plain file"
  "Xyminmax.txt|fifo|area|Xyminmax.txt cannot be read: not a plain file"
  "Sensor.utm|fifo|area|Sensor.utm cannot be read: not a plain file"
  "Map3.grh|fifo|area|Map3.grh cannot be read: not a plain file"
  "SENSOR.STA|fifo|area|Sensor.sta cannot be read: not a plain file"
  "Fwy.utm|fifo|zoom|Fwy.utm cannot be read: not a plain file"
  "Fwylabel.txt|fifo|zoom|Fwylabel.txt cannot be read: not a plain file"
  "Sensor.utm|directory|area|Sensor.utm cannot be read: not a plain file"
  "Xyminmax.txt|zero|area|Xyminmax.txt cannot be read: not a plain file"
  "Fwy.utm|zero|zoom|Fwy.utm cannot be read: not a plain file"
  "Coast.utm|sparse|area|Coast.utm cannot be read: far larger than a file of its kind"
  "Fwylabel.txt|sparse|zoom|Fwylabel.txt cannot be read: far larger than a file of its kind"
  "FWYMAP.CFG|fifo|area|FWYMAP.CFG cannot be read: not a plain file"
  "FWYMAP.CFG|sparse|area|FWYMAP.CFG cannot be read: far larger than a file of its kind"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name kind view says <<< "$entry"
  n=$((n + 1))
  dir=$(new_station "case$n")
  spoil "$dir" "$name" "$kind"
  zoom=()
  [ "$view" = zoom ] && zoom=(--zoom "$ZOOM")
  status=0
  shot "$dir" "$work/case$n.png" "${zoom[@]}" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "$name as $kind: exit status $status, said: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "mapshot: $says" ] || fail "$name as $kind: said '$(cat "$work/err")'"
  [ ! -e "$work/case$n.png" ] || fail "$name as $kind: a picture was made"
  still_spoiled "$dir" "$name" "$kind" || fail "$name as $kind: the entry was changed"
  echo "ok   $name as $kind: $says"
done

edited=$(new_station edited)
for name in Coast.utm Xyminmax.txt Sensor.utm Fwy.utm Fwylabel.txt; do spoil "$edited" "$name" lf; done
shot "$edited" "$work/edited-area.png" || fail "files edited on Linux: exit $?"
shot "$edited" "$work/edited-zoom.png" --zoom "$ZOOM" || fail "files edited on Linux, zoom view: exit $?"
cmp -s "$work/area.png" "$work/edited-area.png" || fail "files edited on Linux: another area map"
cmp -s "$work/zoom.png" "$work/edited-zoom.png" || fail "files edited on Linux: another zoom view"
echo "ok   files edited on Linux: the installed pictures"

# The writer's spelling is the reader's: SENSOR.STA, not Sensor.sta.
spelled=$(new_station spelled)
tr '0123-' '22222' < "$spelled/SENSOR.STA" > "$spelled/Sensor.sta"
shot "$spelled" "$work/spelled.png" || fail "two spellings: exit $?"
cmp -s "$work/area.png" "$work/spelled.png" || fail "two spellings: not the states of SENSOR.STA"
echo "ok   SENSOR.STA beside Sensor.sta: the states of SENSOR.STA"
echo "mapshot and its station's files: ok"
