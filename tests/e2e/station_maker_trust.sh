#!/usr/bin/env bash
# fwymap-station among other users. A station directory, or one above it,
# that someone else can change is refused with its reason and nothing is
# written there (a file it would copy could be a link planted meanwhile,
# written with the caller's rights); so is a directory that is a link. A
# directory of the caller's own under /tmp is made as before. `run` starts
# the simulator only where there is no COM1 at all: a link to a modem that
# is unplugged is said and left alone, and the station starts on it.
# The programs beside the script are stand-ins that say what they find.
set -euo pipefail
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root, to act as a second user"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
chmod 755 "$work"

inst=$work/inst
mkdir -p "$inst/bin" "$inst/share/pelorix"
cp "$SRC_DIR/dist/fwymap-station" "$inst/bin/"
for file in "$SRC_DIR"/data/*; do
  case ${file##*/} in README.md | region.png) ;; *) cp "$file" "$inst/share/pelorix/" ;; esac
done
cat > "$inst/bin/fwymap" <<'SH'
#!/bin/sh
echo "fwymap in $PWD, COM1 -> $(readlink COM1 || echo none)"
SH
cat > "$inst/bin/modemsim" <<'SH'
#!/bin/sh
echo "modemsim started" >&2
ln -sfn /dev/null COM1
trap 'rm -f COM1; exit 0' TERM
while :; do sleep 0.1; done
SH
chmod 755 "$inst/bin/"*
station_cmd=$inst/bin/fwymap-station

# A file that only root may change, which a planted link would lead to.
victim=$work/victim
echo "root's own" > "$victim"
open=$work/open        # writable by everyone, no sticky bit
mkdir -m 777 "$open"
theirs=$work/theirs    # another user's
mkdir "$theirs" && chown nobody "$theirs"
mkdir -m 755 "$work/real"
ln -s "$work/real" "$work/link"
ln -s "$work/nowhere" "$work/dangling"

# want status | arguments | words of the message | what must not be there afterwards
while IFS='|' read -r want args words absent; do
  status=0
  # shellcheck disable=SC2086
  "$station_cmd" $args >"$work/out" 2>&1 || status=$?
  [ "$status" = "$want" ] || fail "fwymap-station $args: status $status, wanted $want: $(cat "$work/out")"
  [ -z "$words" ] || grep -q -- "$words" "$work/out" || fail "fwymap-station $args said: $(cat "$work/out")"
  for path in $absent; do
    [ ! -e "$path" ] || fail "fwymap-station $args made $path"
  done
done <<CASES
1|new $open|can be changed by others (mode 777)|$open/Sensor.utm
1|new $open/station|$open can be changed by others|$open/station
1|new $theirs|can be changed by its owner nobody|$theirs/Sensor.utm
1|new $theirs/station|$theirs can be changed by its owner nobody|$theirs/station
1|new $work/link|is a link|$work/real/Sensor.utm
1|new $work/dangling|is a link|$work/nowhere
1|new $work/link/|is a link|$work/real/Sensor.utm
0|new $work/slash/|Station directory: $work/slash$|$work/slash/slash
1|run $open/station|$open can be changed by others|$open/station
2|new --|usage|$work/--
2|new -x|usage|
0|new -- $work/-dash|Station directory: $work/-dash|
0|new $work/mine|Station directory: $work/mine|
CASES
[ "$(cat "$victim")" = "root's own" ] || fail "the victim file was written"
cmp -s "$SRC_DIR/data/Sensor.utm" "$work/mine/Sensor.utm" || fail "the station made has no Sensor.utm"
[ -z "$(find "$work/mine" -name '.fwymap-station.*')" ] || fail "the private copy was left in the station"

# A link planted at a name before the copy is never written through: its
# name counts as taken, and the region's files go in beside it.
mkdir -m 755 "$work/planted"
ln -s "$victim" "$work/planted/Xyminmax.txt"
"$station_cmd" new "$work/planted" >/dev/null
[ "$(cat "$victim")" = "root's own" ] || fail "a link in the station was written through"
[ -f "$work/planted/Sensor.utm" ] || fail "the station beside a link was not made"

# The other user's own stations: made and refused by the same rules.
su -s /bin/sh nobody -c "'$station_cmd' new '$theirs/station'" >"$work/out" 2>&1 ||
  fail "the owner of a directory could not make a station in it: $(cat "$work/out")"
[ -f "$theirs/station/Sensor.utm" ] || fail "nobody's station has no Sensor.utm"

# run: the simulator only where COM1 is not there at all.
run_case() {  # station, then what fwymap must find, what must be said, whether the simulator starts
  local out
  out=$("$station_cmd" run "$1" 2>&1) || fail "fwymap-station run $1: $out"
  grep -qF -- "$2" <<<"$out" || fail "run $1: fwymap found: $out"
  [ -z "$3" ] || grep -qxF -- "$3" <<<"$out" || fail "run $1 did not say \"$3\": $out"
  if [ "$4" = yes ]; then
    grep -q "modemsim started" <<<"$out" || fail "run $1 started no simulator: $out"
  else
    ! grep -q "modemsim started" <<<"$out" || fail "run $1 started the simulator: $out"
  fi
}
run_case "$work/mine" "COM1 -> /dev/null" "" yes
[ ! -e "$work/mine/COM1" ] && [ ! -L "$work/mine/COM1" ] || fail "the simulator's COM1 was left"
ln -s /dev/serial/by-id/usb-unplugged-modem "$work/mine/COM1"
run_case "$work/mine" "COM1 -> /dev/serial/by-id/usb-unplugged-modem" \
  "COM1 points at /dev/serial/by-id/usb-unplugged-modem, which is not there: plug the modem in, or remove the link" no
[ "$(readlink "$work/mine/COM1")" = /dev/serial/by-id/usb-unplugged-modem ] || fail "the modem's link was changed"
rm "$work/mine/COM1"
ln -s /dev/null "$work/mine/COM1"
run_case "$work/mine" "COM1 -> /dev/null" "" no
run_case "$work/made-by-run" "fwymap in $work/made-by-run" "" yes
echo "station maker among users: ok"
