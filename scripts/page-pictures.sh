#!/usr/bin/env bash
# page-pictures.sh [BUILD_DIR] [OUT_DIR]: the README's pictures of the
# published page made again from a build (default build/) and the installed
# region in data/: a fetch from the simulator's traffic model at the evening
# peak (Tuesday 22 December 2026, 17:31, the PC in Los Angeles), the page
# published by mapshot, and Debian's headless Chromium's screenshots of it
# at a desk's size (1366 x 768) and a phone's (390 x 844), at the I-405
# North section, its trips with their minutes now and usual (five weekdays
# before kept in the station's history first). Written into
# OUT_DIR (default docs/).
. "$(dirname "$0")/lib/pictures.bash"
out=$(mkdir -p "${2:-$top/docs}" && cd "${2:-$top/docs}" && pwd)
ensure_packages faketime libfaketime chromium
need_built page-pictures tools/modemsim/modemsim halvidor/halvidor tools/mapshot/mapshot
export TZ=America/Los_Angeles
moment="2026-12-22 17:31:00"

publishing_station

# A few days of history at the same time of day, the weekdays before, so
# the trips have their usual minutes; then the day itself.
printf 'history_days = 60\r\n' >> FWYMAP.CFG
for day in 2026-12-15 2026-12-16 2026-12-17 2026-12-18 2026-12-21 2026-12-22; do
  "$top/scripts/simulator-fetch.sh" "$build" "$day 17:31:00"
  # Published and looked at a minute after the fetch.
  LD_PRELOAD=$faketime_lib FAKETIME="@$day 17:32:00" "$build/tools/mapshot/mapshot" --publish "$work/pub"
done

shoot() { shoot_section "$work/pub" "2026-12-22 17:32:30" "$1" "$out/$2" "$3"; }
at_section='.route{display:none}#I-405-N{display:block}'
shoot 1366,768 published-page.png "$at_section #worst,nav{display:none}"
shoot 390,844 published-page-phone.png "$at_section h1,#status,#worst,nav,noscript{display:none}"
