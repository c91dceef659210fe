#!/bin/bash
# make-extract.sh ORIGINAL.shp OUT.shp.zip: the county's freeway lines that
# mapdata keeps, cut from the whole layer: only the lines whose FullName
# names a route as mapdata reads it (Interstate 5, State Route 2, US Highway
# 101, Route 210) and that reach the region's extent within 2 km. The
# lines and their fields are copied unchanged; the dates of the zip and of
# the table are fixed, so the same layer gives the same bytes. Needs
# ogr2ogr (Debian's gdal-bin).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: make-extract.sh ORIGINAL.shp OUT.shp.zip" >&2; exit 2; }
rm -f "$2"
ogr2ogr -where "FullName LIKE 'Interstate %' OR FullName LIKE 'State Route %' OR \
FullName LIKE 'US Highway %' OR FullName LIKE 'Route %'" \
  -spat 344000 3728000 436000 3798000 -spat_srs EPSG:32611 \
  -lco ENCODING=UTF-8 -lco DBF_DATE_LAST_UPDATE=1995-07-26 \
  -nln los-angeles-county-freeways "$2" "$1"
