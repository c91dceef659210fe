#!/usr/bin/env bash
# Every program answers --help and --version alone on standard output with
# status 0, states the one version of the station (the changelog's), and
# touches nothing: run in a station directory whose modem is a port that is
# not there, so that a fetch or a station started by mistake would leave its
# files, or hang until the time limit here ends it.
set -euo pipefail
export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

version=$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$SRC_DIR/dist/debian/changelog")
[ -n "$version" ] || fail "no version in the changelog"

# fwymap-station finds its programs beside itself, as where it is installed.
mkdir "$work/bin"
cp "$SRC_DIR/dist/fwymap-station" "$work/bin/"
ln -s "$BIN_DIR/fwymap/fwymap" "$work/bin/fwymap"

station=$work/station
mkdir "$station"
cp "$SRC_DIR"/data/*.utm "$SRC_DIR"/data/*.txt "$station/"
printf 'COM12400    555 0147         FWY001Y' > "$station/BREVANOR.INI"
ln -s "$work/no-such-modem" "$station/COM1"
look() { (cd "$station" && find . -printf '%p %y %s %m %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort); }
look > "$work/before"

while read -r name path; do
  for word in --help --version; do
    status=0
    (cd "$station" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
       timeout 10 "$path" "$word" >"$work/out" 2>"$work/err" </dev/null) || status=$?
    [ "$status" = 0 ] || fail "$name $word: status $status: $(head -c 300 "$work/err")"
    [ -s "$work/out" ] || fail "$name $word: nothing on standard output"
    if [ "$word" = --version ]; then
      [ "$(cat "$work/out")" = "$name $version" ] || fail "$name --version says: $(cat "$work/out")"
    else
      grep -qi "usage: $name" "$work/out" || fail "$name --help gives no usage line: $(head -3 "$work/out")"
    fi
    look > "$work/after"
    diff "$work/before" "$work/after" >"$work/diff" || fail "$name $word changed the directory: $(cat "$work/diff")"
  done
done <<PROGRAMS
fwymap $BIN_DIR/fwymap/fwymap
halvidor $BIN_DIR/halvidor/halvidor
picem $BIN_DIR/tools/picem/picem
modemsim $BIN_DIR/tools/modemsim/modemsim
modemcheck $BIN_DIR/tools/modemcheck/modemcheck
mapshot $BIN_DIR/tools/mapshot/mapshot
mapdata $BIN_DIR/tools/mapdata/mapdata
fwymap-history $BIN_DIR/fwymap/fwymap-history
fwymap-station $work/bin/fwymap-station
PROGRAMS
echo "programs about: ok"
