#!/usr/bin/env bash
# make-station.sh DIR INSTALLED_DATA_DIR: a station directory made from the
# installed files. Files already there (a BREVANOR.INI of your own) are kept.
set -euo pipefail
station=$1
data=$2
mkdir -p "$station"
for f in "$data"/*; do
  name=$(basename "$f")
  case $name in README.md|region.png) continue ;; esac
  [ -e "$station/$name" ] || cp "$f" "$station/$name"
done
echo "== Station directory: $station"
