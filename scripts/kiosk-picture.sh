#!/usr/bin/env bash
# kiosk-picture.sh [BUILD_DIR] [OUT.png]: the README's picture of the kiosk
# made again from a build (default build/) and the installed region in data/:
# an X server of 1920 x 1080 without a window manager, FWYMAP.CFG with
# kiosk = on and a fetch every 5 minutes, the simulator's traffic model at
# the evening peak (Wednesday 23 December 2026, 17:20) answering busy from
# its second call on, time sped up ten times; the whole display once the map
# says its data is old (default docs/kiosk.png).
. "$(dirname "$0")/lib/pictures.bash"
out=${2:-$top/docs/kiosk.png}
ensure_packages faketime libfaketime xvfb imagemagick
. "$top/tests/e2e/lib/xvfb.sh"
need_built kiosk-picture tools/modemsim/modemsim halvidor/halvidor fwymap/fwymap tools/picem/picem
export TZ=UTC

work=$(mktemp -d)
launcher=""
cleanup() {
  if [ -n "$launcher" ]; then
    pkill -P "$launcher" 2>/dev/null || true
    wait "$launcher" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
station="$work/station"
"$top/scripts/make-station.sh" "$station" "$top/data" >/dev/null
printf 'kiosk = on\r\nrefresh_minutes = 5\r\n' > "$station/FWYMAP.CFG"

xvfb_screen 1920x1080
start_xvfb
# The simulator and the station from one shell, so that their clocks start
# at the same moment (and, FAKETIME_DONT_RESET, the fetches the station runs
# go on from the station's time).
(cd "$station" && exec env PATH="$build/halvidor:$build/tools/picem:$PATH" LD_PRELOAD="$faketime_lib" \
   FAKETIME="@2026-12-23 17:20:00 x10" MODEMSIM="$build/tools/modemsim/modemsim" FWYMAP="$build/fwymap/fwymap" \
   bash -c '"$MODEMSIM" -q --scenario normal --scenario busy </dev/null >/dev/null 2>&1 &
            sim=$!
            for _ in $(seq 100); do [ -e COM1 ] && break; sleep 0.05; done
            "$FWYMAP" </dev/null >/dev/null 2>&1
            kill $sim 2>/dev/null') &
launcher=$!

# Old once twice the interval has passed since the first fetch: some 10
# minutes of the station's time after it, one real minute; the first fetch
# takes some 5 real seconds.
for _ in $(seq 240); do
  sleep 0.5
  kill -0 "$launcher" 2>/dev/null || { echo "kiosk-picture: the station ended" >&2; exit 1; }
  grep -qs 'BUSY' "$station/BREVANOR.MSG" || continue
  import -window root "$work/root.png"
  # The old-data line's red ground under "Current Time" (row 6, column 55).
  red=$(convert "$work/root.png" -crop 250x28+1212+184 txt:- 2>/dev/null | grep -c '#AA0000' || true)
  [ "$red" -gt 2000 ] || continue
  sleep 1
  import -window root "$out"
  echo "$out"
  exit 0
done
echo "kiosk-picture: no old-data line came" >&2
exit 1
