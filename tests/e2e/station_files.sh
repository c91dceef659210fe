#!/usr/bin/env bash
# The whole station, fwymap in a real window, with station files that are
# not what they should be: a FIFO, a directory, a link to /dev/zero or an
# 8 GB file under a file's name gives, at once, the message of a missing or
# unreadable file and the way back to the menu, under a memory limit, and
# the entry is left as it was. Files edited on Linux read as installed; with
# two spellings of the fetch's file names and a link planted at the status
# file's temporary copy, a real fetch is plotted. Nothing outside the
# station changes. One fwymap run takes every case in turn.
. "$SRC_DIR/tests/e2e/station.bash"
. "$SRC_DIR/tests/e2e/unlucky_files.bash"

settings N
write_speeds 0
outside="$work/outside"
mkdir -p "$outside"
printf 'not the station'"'"'s\n' > "$outside/victim"
cp "$outside/victim" "$work/victim.orig"
{ cat "$work/expected.sta"; printf '\r\n'; } > "$work/states"

# fwymap under the memory limit, and its fetch program: the real one where
# a case says so, else a stand-in that answers OK at once and leaves
# SENSOR.STA alone.
printf '#!/bin/bash\n. "%s"\nlimit_memory\nexec "%s" "$@"\n' \
  "$SRC_DIR/tests/e2e/unlucky_files.bash" "$FWYMAP" > "$work/bin/fwymap"
printf '#!/bin/sh\n[ -e "%s" ] && exec "%s"\n[ -p BREVANOR.MSG ] || printf "%s" > BREVANOR.MSG\n' \
  "$work/real-fetch" "$HALVIDOR" "10:15:30 12-22-2026 OK$(printf '%52s' '')\\r\\n" > "$work/bin/halvidor"
chmod +x "$work/bin/fwymap" "$work/bin/halvidor"
FWYMAP="$work/bin/fwymap"

menu() { wait_screen "$1" "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"; }

# The installed files, and the states of an earlier fetch.
reset_station() {
  find "$station" -mindepth 1 -maxdepth 1 ! -name COM1 -exec rm -rf {} +
  cp "$SRC_DIR"/data/* "$station"/
  rm -f "$station/README.md" "$station/region.png"
  settings N
  cp "$work/states" "$station/SENSOR.STA"
  rm -f "$work/real-fetch"
}

# NAME|KIND|WHERE|what the map says. WHERE: "problem", the message screen;
# "prompt", the failure prompt's status area; "zoom", the zoom view's top row.
cases=(
  "Coast.utm|fifo|problem|Coast.utm cannot be read: not a plain file"
  "Xyminmax.txt|fifo|problem|Xyminmax.txt cannot be read: not a plain file"
  "BREVANOR.INI|fifo|problem|Brevanor.ini, the settings file, is missing or cannot be read"
  "Sensor.utm|fifo|problem|Sensor.utm cannot be read: not a plain file"
  "Map3.grh|fifo|problem|Map3.grh cannot be read: not a plain file"
  "Sensor.utm|directory|problem|Sensor.utm cannot be read: not a plain file"
  "Xyminmax.txt|zero|problem|Xyminmax.txt cannot be read: not a plain file"
  "Coast.utm|sparse|problem|Coast.utm cannot be read: far larger than a file of its kind"
  "SENSOR.STA|fifo|prompt|No states"
  "SENSOR.STA|sparse|prompt|No states"
  "BREVANOR.MSG|fifo|prompt|No result"
  "Fwy.utm|fifo|zoom|Fwy.utm cannot be read: not a plain file"
  "Fwylabel.txt|fifo|zoom|Fwylabel.txt cannot be read: not a plain file"
  "Fwy.utm|zero|zoom|Fwy.utm cannot be read: not a plain file"
)

start_station --speeds "$work/speeds.txt"
menu menu
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name kind where says <<< "$entry"
  n=$((n + 1))
  reset_station
  spoil "$station" "$name" "$kind"
  key Return
  case $where in
    problem)
      wait_texts "case$n" "10|5|The freeway status map cannot be shown:" "12|5|$says"
      key space ;;
    prompt)
      wait_texts "case$n" "11|2|$says" "27|8|Esc to Exit"
      key Escape ;;
    zoom)
      wait_texts "case$n-map" "${KEYBOARD_PROMPTS[@]}"
      key F10
      wait_texts "case$n" "1|2|$says" "26|2|Esc to Exit to Area Map"
      key Escape
      wait_texts "case$n-back" "${KEYBOARD_PROMPTS[@]}"
      key Escape ;;
  esac
  menu "case$n-menu"
  still_spoiled "$station" "$name" "$kind" || fail "$name as $kind: the entry was changed"
  echo "ok   $name as $kind: $says"
done

# Edited on Linux: the map with its detectors, the zoom view with no word
# about a file.
reset_station
for name in Coast.utm Xyminmax.txt Sensor.utm Fwy.utm Fwylabel.txt; do spoil "$station" "$name" lf; done
key Return
wait_texts edited "4|55|Last Update: " "${KEYBOARD_PROMPTS[@]}"
# The marks where the installed files put the detectors.
station="$SRC_DIR/data" check_marks "$work/expected.sta" "$work/edited.png" - area \
  $AFTER_PLOT_CELLS $KEYBOARD_PROMPT_CELLS
key F10
wait_texts edited-zoom "26|2|Esc to Exit to Area Map"
last_update=$(text_at "$work/edited.png" 4 68 5)
station="$SRC_DIR/data" expect_zoom_view "$work/edited-zoom.png" 320,208 "26|2|Esc to Exit to Area Map"
case $(text_at "$work/edited-zoom.png" 1 2 12) in
  Fwy*|Coast*|Sensor*) fail "files edited on Linux: the zoom view says $(text_at "$work/edited-zoom.png" 1 2 60)" ;;
esac
key Escape
wait_texts edited-back "${KEYBOARD_PROMPTS[@]}"
key Escape
menu edited-menu
echo "ok   files edited on Linux: read as installed"

# A real fetch: the map reads the spelling the fetch program wrote, and the
# link planted at its temporary copy is not written through.
reset_station
touch "$work/real-fetch"
printf '%s\r\n' "03-04-2024 10:15:30 ERR =  53" > "$station/BREVANOR.MSG"
printf '%s\r\n' "10:15:30 03-04-2024 OK$(printf '%52s' '')" > "$station/Brevanor.msg"
tr '0123-' '22222' < "$work/states" > "$station/SENSOR.STA"
tr '0123-' '11111' < "$work/states" > "$station/Sensor.sta"
ln -s "$outside/victim" "$station/SENSOR.NEW"
last_update=""
key Return
wait_fetch spellings "${KEYBOARD_PROMPTS[@]}"
check_marks "$work/expected.sta" "$work/spellings.png" "$work/spellings-fetching.png" area \
  $AFTER_PLOT_CELLS $KEYBOARD_PROMPT_CELLS
[ ! -e "$station/SENSOR.NEW" ] && [ ! -L "$station/SENSOR.STA" ] || fail "the planted link was kept"
key Escape
menu spellings-menu
echo "ok   two spellings and a planted link: the fetch plotted"

key shift+Tab
key Return
expect_station_end
[ "$(ls -A "$outside")" = victim ] && cmp -s "$outside/victim" "$work/victim.orig" ||
  fail "files outside the station changed: $(ls -A "$outside")"
echo "fwymap in unlucky station directories: ok"
