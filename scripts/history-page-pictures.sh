#!/usr/bin/env bash
# history-page-pictures.sh [BUILD_DIR] [OUT_DIR]: the pictures of the
# published page's I-5 North section with a real month of history, made
# from a build (default build/) and the installed region in data/: the
# detector system's October 2025 files in tools/pemsconvert/d07-2025-10/
# imported into the station's history up to the day before, then a fetch
# from the simulator answering from that day's real file at its evening
# peak (Tuesday 28 October 2025, 17:31, the PC in Los Angeles), the page
# published by mapshot, and Debian's headless Chromium's screenshots of
# the section at a desk's size (1366 x 768) and a phone's (390 x 844): its
# trips with their minutes now and usual (the median of the weekdays
# before). Written into OUT_DIR (default docs/).
. "$(dirname "$0")/lib/pictures.bash"
out=$(mkdir -p "${2:-$top/docs}" && cd "${2:-$top/docs}" && pwd)
ensure_packages faketime libfaketime chromium
need_built history-page-pictures tools/modemsim/modemsim halvidor/halvidor tools/mapshot/mapshot \
  fwymap/fwymap-history
export TZ=America/Los_Angeles
pems=$top/tools/pemsconvert/d07-2025-10
day=2025-10-28

publishing_station

# Days are kept counted back from the newest fetch: with nothing newer
# than October 2025, ten years keep the whole month.
printf 'history_days = 3650\r\n' >> FWYMAP.CFG
# The month up to the day before: the day itself is what the fetch brings.
files=()
for f in "$pems"/d07_text_station_5min_2025_10_*.txt.gz; do
  [[ $(basename "$f") < d07_text_station_5min_${day//-/_}.txt.gz ]] && files+=("$f")
done
[ ${#files[@]} -gt 0 ] || { echo "history-page-pictures: no October files in $pems" >&2; exit 1; }
"$build/fwymap/fwymap-history" --station . import-pems "${files[@]}" >/dev/null
"$top/scripts/simulator-fetch.sh" "$build" "$day 17:31:00" --pems "$pems/d07_text_station_5min_${day//-/_}.txt.gz"
# Published and looked at a minute after the fetch.
LD_PRELOAD=$faketime_lib FAKETIME="@$day 17:32:00" "$build/tools/mapshot/mapshot" --publish "$work/pub"

shoot() { shoot_section "$work/pub" "$day 17:32:30" "$1" "$out/$2" "$3"; }
at_section='.route{display:none}#I-5-N{display:block}'
shoot 1366,768 published-page-i5-north.png "$at_section #worst,nav{display:none}"
shoot 390,844 published-page-i5-north-phone.png "$at_section h1,#status,#worst,nav,noscript{display:none}"
