#!/usr/bin/env bash
# The Debian package: made from the build into a folder of its own, checked
# by lintian, unpacked into a scratch root with dpkg -x (the machine's own
# packages untouched), a station made anywhere with the installed command,
# the tour run from the installed programs, and the desktop entry's command
# started and ended under Xvfb.
set -euo pipefail
if [ "${SANITIZED:-0}" = 1 ]; then
  echo "SKIP: the package is made from the build without the sanitizers"
  exit 0
fi
for tool in cpack dpkg-deb dpkg-shlibdeps lintian man identify; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
. "$SRC_DIR/tests/e2e/lib/xvfb.sh"

work=$(mktemp -d)
run_session=""
cleanup() {
  # Whatever the run command left in its own session, on any way out.
  if [ -n "$run_session" ]; then
    pkill -s "$run_session" 2>/dev/null || true
    wait "$run_session" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

registered() { dpkg-query -W -f='${Status}' pelorix 2>/dev/null || echo "not known"; }
registered_before=$(registered)

# --- the package
cpack --config "$BIN_DIR/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.out" 2>&1 ||
  { cat "$work/cpack.out"; fail "cpack made no package"; }
debs=("$work"/pkg/pelorix_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "not one package: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Every tag down to the pedantic and the informational ones is shown; an
# error or a warning fails, and so does any missing hardening of a program.
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.out" || true
! grep -q "^[EW]:" "$work/lintian.out" || fail "lintian found errors or warnings"
! grep -q "hardening-no-" "$work/lintian.out" || fail "a program lacks Debian's hardening"
[ "$lintian_status" = 0 ] || fail "lintian ended with $lintian_status"
[ "$(dpkg-deb -f "$deb" Suggests)" = "xinit, xserver-xorg" ] || fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-image-2.0-0 libpng16-16 zlib1g; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library"
done

# --- unpacked into a scratch root
root=$work/root
dpkg -x "$deb" "$root"

# The same sources make the same package (scripts/reproducible.sh builds it
# twice): the changelog's date is the one date in it, and the build's paths
# are not in the programs.
changelog_time=$(dpkg-parsechangelog -l "$SRC_DIR/dist/debian/changelog" -S Timestamp)
newer=$(dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time --utc |
  awk -v at="$(date -u -d "@$changelog_time" '+%Y-%m-%d %H:%M:%S')" '$4 " " $5 != at')
[ -z "$newer" ] || fail "files not of the changelog's time: $newer"
[[ $(zcat "$root/usr/share/man/man1/fwymap.1.gz" | grep '^\.TH') == *"\"$(date -u -d "@$changelog_time" +%F)\""* ]] ||
  fail "the manual page is not dated by the changelog"
for program in "$root"/usr/bin/*; do
  for path in "$SRC_DIR" "$BIN_DIR"; do
    ! grep -qF "$path" "$program" || fail "$(basename "$program") holds the build's path $path"
  done
done
programs="fwymap halvidor picem modemsim modemcheck mapshot fwymap-station"
for program in $programs; do
  [ -x "$root/usr/bin/$program" ] || fail "no usr/bin/$program"
  # Each program's page is found by man, under the program's name.
  page=$(man -M "$root/usr/share/man" -w "$program" 2>/dev/null) || fail "no manual page for $program"
  [[ $page == "$root/usr/share/man/man1/$program.1.gz" ]] || fail "$program's page is $page"
done
MANPAGER=cat man -M "$root/usr/share/man" fwymap 2>/dev/null | grep -q "fwymap - the freeway traffic status station" ||
  fail "man fwymap does not show the page"
for page in FWYMAP.CFG:refresh_minutes BREVANOR.INI:"the request code"; do
  MANPAGER=cat man -M "$root/usr/share/man" 5 "${page%%:*}" 2>/dev/null | grep -q "${page#*:}" ||
    fail "man ${page%%:*} does not show its page"
done

region=$root/usr/share/pelorix
for file in "$SRC_DIR"/data/*; do
  name=$(basename "$file")
  case $name in
    README.md | region.png) [ ! -e "$region/$name" ] || fail "$name is among the region's files" ;;
    *) cmp -s "$file" "$region/$name" || fail "the installed $name is not data/$name" ;;
  esac
done
doc=$root/usr/share/doc/pelorix
cmp -s "$SRC_DIR/dist/debian/copyright" "$doc/copyright" || fail "the copyright file is not dist/debian/copyright"
for file in README.md README.Debian changelog.gz data/README.md docs/install.md docs/kiosk.md docs/menu.png examples/udev/60-pelorix-modem.rules; do
  [ -f "$doc/$file" ] || fail "no $file in the documents"
done
# Every example of dist/ as it is there (the wall display's unit and helpers when they exist).
for example in udev systemd kiosk; do
  [ -d "$SRC_DIR/dist/$example" ] || continue
  while IFS= read -r -d '' file; do
    relative=${file#"$SRC_DIR/dist/"}
    cmp -s "$file" "$doc/examples/$relative" || fail "the package's examples lack $relative"
    [ ! -x "$file" ] || [ -x "$doc/examples/$relative" ] || fail "the example $relative lost its execute bit"
  done < <(find "$SRC_DIR/dist/$example" -type f -print0)
done
grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$doc/examples/udev/60-pelorix-modem.rules" || fail "the udev rule does not keep ModemManager away"
desktop=$root/usr/share/applications/pelorix.desktop
exec_line=$(grep '^Exec=' "$desktop") || fail "the desktop entry has no Exec"
command=${exec_line#Exec=}
[ -x "$root/usr/bin/${command%% *}" ] || fail "the desktop entry runs ${command%% *}, which the package lacks"
for size in 48 64 128; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$(sed -n 's/^Icon=//p' "$desktop").png
  [ "$(identify -format %m:%wx%h "$icon" 2>/dev/null)" = "PNG:${size}x$size" ] || fail "no $size x $size PNG icon at $icon"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$desktop").svg
[ "$(identify -format %m:%wx%h "$svg" 2>/dev/null)" = "SVG:128x128" ] || fail "no SVG icon at $svg"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"
# The kiosk unit's documents are in the package: its files, and its pages by man.
unit=$doc/examples/systemd/fwymap-kiosk.service
documentation=$(sed -n 's/^Documentation=//p' "$unit")
[ -n "$documentation" ] || fail "the kiosk unit names no Documentation"
for uri in $documentation; do
  case $uri in
    file://*) [ -f "$root${uri#file://}" ] || fail "the kiosk unit's $uri is not in the package" ;;
    man:*) page=${uri#man:}
      man -M "$root/usr/share/man" -w "${page%%(*}" >/dev/null 2>&1 || fail "the kiosk unit's $uri is not in the package" ;;
    *) fail "the kiosk unit's Documentation $uri is neither a file nor a page" ;;
  esac
done

# --- a station made anywhere with the installed command; nothing of the build on PATH
export PATH="$root/usr/bin:/usr/bin:/bin"
station=$work/some/where/station
fwymap-station new "$station" >"$work/new.out" || fail "fwymap-station new failed: $(cat "$work/new.out")"
for file in "$region"/*; do
  cmp -s "$file" "$station/$(basename "$file")" || fail "the station has no $(basename "$file") from the region"
done
# A settings record of one's own, in another spelling, is kept; a removed file is put back.
mine=$work/mine
mkdir -p "$mine"
printf '%-4s%-4s%-4s%-13s%-4s%-6s%s' COM2 1200 '' '555 0199' '' FWY002 N > "$mine/brevanor.ini"
fwymap-station new "$mine" >/dev/null
cmp -s "$mine/brevanor.ini" <(printf '%-4s%-4s%-4s%-13s%-4s%-6s%s' COM2 1200 '' '555 0199' '' FWY002 N) ||
  fail "the station's own brevanor.ini was changed"
[ ! -e "$mine/BREVANOR.INI" ] || fail "a second BREVANOR.INI was put beside brevanor.ini"
rm "$mine/Coast.utm"
fwymap-station new "$mine" >/dev/null
[ -f "$mine/Coast.utm" ] || fail "a removed region file was not put back"
# Bad uses: a clear message and a failing status, nothing made.
touch "$work/a-file"
while IFS='|' read -r want args; do
  status=0
  # shellcheck disable=SC2086
  fwymap-station $args >"$work/bad.out" 2>&1 || status=$?
  [ "$status" = "$want" ] || fail "fwymap-station $args: status $status, wanted $want"
  [ -s "$work/bad.out" ] || fail "fwymap-station $args said nothing"
done <<CASES
1|new $work/a-file
2|new
2|new $work/x $work/y
2|build $work/x
CASES
[ ! -e "$work/x" ] && [ ! -e "$work/y" ] || fail "a bad command line made a directory"

# --- the tour from the installed programs (fwymap finds halvidor and picem beside itself)
[ ! -e /usr/bin/halvidor ] || echo "note: /usr/bin/halvidor is on this machine as well"
tour_status=0
bash "$SRC_DIR/scripts/tour.sh" "$station" >"$work/tour.out" 2>&1 || tour_status=$?
cat "$work/tour.out"
[ "$tour_status" = 0 ] || fail "the tour of the installed station ended with $tour_status"
for name in menu area-map zoom area-map-again; do
  [ -s "$station/screenshots/$name.png" ] || fail "the tour left no $name.png"
done
tr -d '\r\n' <"$station/BREVANOR.MSG" | grep -q "OK" || fail "the installed fetch said: $(cat "$station/BREVANOR.MSG")"
[ -s "$station/HALVIDOR.LOG" ] && [ -s "$station/SENSOR.STA" ] || fail "the installed fetch left no log or states"
cmp -s "$station/screenshots/menu.png" "$station/screenshots/area-map.png" && fail "the area map looks like the menu"

# --- the desktop entry's command: a station made on the spot, the simulator on COM1, Exit ends both
start_xvfb
desk=$work/desk/station
PELORIX_SCALE=1 setsid fwymap-station run "$desk" >"$work/run.out" 2>&1 </dev/null &
run_pid=$!
run_session=$run_pid
sleep 0.2
[ "$(ps -o sid= -p "$run_pid" | tr -d ' ')" = "$run_pid" ] || fail "fwymap-station run did not get a session of its own"
wait_window Pelorix || fail "fwymap-station run opened no window: $(cat "$work/run.out")"
[ -e "$desk/COM1" ] || fail "no simulator on COM1 in $desk"
window=$(xdotool search --name Pelorix | head -1)
# The desktop matches the window to its entry by the class.
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"" || fail "the window's class is not $wm_class: $(xprop -id "$window" WM_CLASS)"
sleep 3  # the start-up picture, then the menu
xdotool key --window "$window" shift+Tab Return
for _ in $(seq 400); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$run_pid" 2>/dev/null && fail "Exit on the menu did not end fwymap-station run"
run_status=0
wait "$run_pid" || run_status=$?
[ "$run_status" = 0 ] || fail "fwymap-station run ended with $run_status: $(cat "$work/run.out")"
[ ! -e "$desk/COM1" ] && [ ! -L "$desk/COM1" ] || fail "COM1 is still linked after the station ended"
leftover=$(pgrep -s "$run_session" -a || true)
[ -z "$leftover" ] || fail "fwymap-station run left running: $leftover"

[ "$(registered)" = "$registered_before" ] || fail "the machine's packages changed: $(registered)"
echo "package install: ok"
