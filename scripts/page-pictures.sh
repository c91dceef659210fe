#!/usr/bin/env bash
# page-pictures.sh [BUILD_DIR] [OUT_DIR]: the README's pictures of the
# published page made again from a build (default build/) and the installed
# region in data/: a fetch from the simulator's traffic model at the evening
# peak (Tuesday 22 December 2026, 17:31, the PC in Los Angeles), the page
# published by mapshot, and Debian's headless Chromium's screenshots of it
# at a desk's size (1366 x 768) and a phone's (390 x 844). Written into
# OUT_DIR (default docs/).
. "$(dirname "$0")/lib/pictures.bash"
out=$(mkdir -p "${2:-$top/docs}" && cd "${2:-$top/docs}" && pwd)
ensure_packages faketime libfaketime chromium
need_built page-pictures tools/modemsim/modemsim halvidor/halvidor tools/mapshot/mapshot
export TZ=America/Los_Angeles
moment="2026-12-22 17:31:00"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
station="$work/station"
"$top/scripts/make-station.sh" "$station" "$top/data" >/dev/null
mkdir "$work/pub"
cd "$station"

"$top/scripts/simulator-fetch.sh" "$build" "$moment"
# Published and looked at a minute after the fetch.
LD_PRELOAD=$faketime_lib FAKETIME="@2026-12-22 17:32:00" "$build/tools/mapshot/mapshot" --publish "$work/pub"

sandbox=()
[ "$(id -u)" != 0 ] || sandbox=(--no-sandbox)
shoot() {
  LD_PRELOAD=$faketime_lib FAKETIME="@2026-12-22 17:32:30" \
    chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars "${sandbox[@]}" \
    --user-data-dir="$work/profile" --window-size="$1" --screenshot="$out/$2" \
    "file://$work/pub/index.html" >/dev/null 2>&1
  echo "$out/$2"
}
shoot 1366,768 published-page.png
shoot 390,844 published-page-phone.png
