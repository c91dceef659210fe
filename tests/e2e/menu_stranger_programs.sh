#!/usr/bin/env bash
# fwymap run by root in a station directory that another user may write:
# the viewer that user put there is not run with root's rights; the station
# says so once and shows its start-up picture with the viewer found further
# on (on PATH), then the menu.
. "$SRC_DIR/tests/e2e/menu_station.bash"
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to be another user"; exit 0; }

notes="$work/notes"
mkdir "$notes"
chmod 755 "$work"
chmod 777 "$station" "$notes"
# The stranger (nobody) puts a viewer of its own into the station.
setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "
  printf '#!/bin/sh\nid -u > $notes/ran\n' > '$station/picem' && chmod 755 '$station/picem'"
[ "$(stat -c %u "$station/picem")" = 65534 ] || fail "the stranger could not plant its viewer"

start_app
wait_picture start-picture
wait_screen menu "$MENU_POINTS $(mark_points 7)" "$MENU_COLOURS 000000"
[ ! -e "$notes/ran" ] || fail "the stranger's viewer ran as user $(cat "$notes/ran")"
[ "$(picture_runs)" = 1 ] || fail "the installed viewer ran $(picture_runs) times at start-up"
said=$(grep -c "^Not running ./picem: the directory . can be written by others; looking further$" "$work/fwymap.err" || true)
[ "$said" = 1 ] || fail "the station said $said times that it passed the stranger's viewer over"
echo "menu with a stranger's programs: ok"
