# Sourced by the scripts that make the README's pictures, with their own
# arguments: the tree ($top), the build they take as their first argument
# (default build/, as $build), the packages they need and the programs of
# the build they run (need_built), and libfaketime ($faketime_lib).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/packages.sh"
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
# A program started under libfaketime at a start time (the station's shell,
# the fetch it runs) goes on from its parent's time instead of starting
# again at the start time, so that the data's ages come out right.
export FAKETIME_DONT_RESET=1

# need_built NAME PROGRAM...: each program (a path in the build) is there.
need_built() {
  local name=$1 program
  shift
  for program in "$@"; do
    [ -x "$build/$program" ] || { echo "$name: no $program in $build (build it first)" >&2; exit 1; }
  done
}

# shoot_section PUB_DIR "YYYY-MM-DD HH:MM:SS" WIDTH,HEIGHT OUT.png CSS: a
# screenshot of PUB_DIR's page by headless Chromium, the reader's clock at
# that time. The headless screenshot cannot scroll to a section: a copy of
# the page with CSS added folds away what stands before it.
shoot_section() {
  local pub=$1 at=$2 size=$3 shot=$4 css=$5 sandbox=()
  [ "$(id -u)" != 0 ] || sandbox=(--no-sandbox)
  sed "s|</style>|$css</style>|" "$pub/index.html" > "$pub/shot.html"
  LD_PRELOAD=$faketime_lib FAKETIME="@$at" \
    chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars "${sandbox[@]}" \
    --user-data-dir="$pub/../profile" --window-size="$size" --screenshot="$shot" \
    "file://$pub/shot.html" >/dev/null 2>&1
  echo "$shot"
}

# publishing_station: a scratch station made from the region in data/, its
# publish directory $work/pub beside it, the shell in it; both go at the end.
publishing_station() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  station="$work/station"
  "$top/scripts/make-station.sh" "$station" "$top/data" >/dev/null
  mkdir "$work/pub"
  cd "$station"
}
