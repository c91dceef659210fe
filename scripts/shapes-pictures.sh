#!/usr/bin/env bash
# shapes-pictures.sh [BUILD_DIR] [OUT_DIR]: the pictures of docs/marks.md of the
# shapes style made again from a build (default build/) and the installed
# region in data/: a fetch from the simulator's traffic model at the evening
# peak (Tuesday 22 December 2026, 17:31), then the area map and the zoom
# view between I-710, I-105 and I-605 drawn by mapshot, each also in grey
# and as deuteranopia sees it. Written into OUT_DIR (default docs/).
. "$(dirname "$0")/lib/pictures.bash"
out=$(mkdir -p "${2:-$top/docs}" && cd "${2:-$top/docs}" && pwd)
ensure_packages faketime libfaketime imagemagick
need_built shapes-pictures tools/modemsim/modemsim halvidor/halvidor tools/mapshot/mapshot
export TZ=UTC
moment="2026-12-22 17:31:00"
# Machado, Oliveira and Fernandes (2009), severity 1, on linear RGB.
deuteranopia="0.367322 0.860646 -0.227968 0.280085 0.672501 0.047413 -0.011820 0.042940 0.968881"

station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT
"$top/scripts/make-station.sh" "$station" "$top/data" >/dev/null
printf 'mark_style = shapes\r\n' > "$station/FWYMAP.CFG"
cd "$station"

"$top/scripts/simulator-fetch.sh" "$build" "$moment"

shot() { LD_PRELOAD=$faketime_lib FAKETIME="@$moment" "$build/tools/mapshot/mapshot" "$@"; }
shot "$out/shapes-area-map.png"
shot --zoom 350,300 "$out/shapes-zoom.png"
for picture in shapes-area-map shapes-zoom; do
  convert "$out/$picture.png" -strip -colorspace Gray -depth 8 "$out/$picture-grey.png"
  convert "$out/$picture.png" -strip -colorspace RGB -color-matrix "$deuteranopia" -colorspace sRGB -depth 8 \
    "$out/$picture-deuteranopia.png"
  echo "$out/$picture.png, $picture-grey.png, $picture-deuteranopia.png"
done
