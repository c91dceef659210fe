#!/usr/bin/env bash
# reproducible.sh [WORK_DIR]: the Debian package made twice, from two copies
# of this checkout at different paths (built at different times, with
# different umasks), and the two compared with diffoscope. Ends 0 when
# the packages are the same byte for byte; otherwise writes diffoscope's
# report (WORK_DIR/diffoscope.txt) and ends 1. WORK_DIR (default: a
# temporary directory, removed afterwards) keeps the copies, builds and
# packages.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/packages.sh"
ensure_packages $BUILD_PACKAGES diffoscope-minimal

if [ -n "${1:-}" ]; then
  work=$(mkdir -p "$1" && cd "$1" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
jobs=$(( $(jobs) > 8 ? 8 : $(jobs) ))

# The tracked files as they are in the working tree (changes not yet
# committed included), copied to DIR at once, so both builds have the same.
copy_tree() {
  rm -rf "$1" && mkdir -p "$1"
  (cd "$top" && git ls-files -z | xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$1"
}
# One package from the copy in SRC, built in SRC/build under UMASK.
make_package() {
  local src=$1 mask=$2
  (
    umask "$mask"
    cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIX_BENCH=OFF >/dev/null
    cmake --build "$src/build" -j"$jobs" >"$src/build.log" 2>&1 || { tail -20 "$src/build.log"; exit 1; }
    cpack --config "$src/build/CPackConfig.cmake" -B "$src/pkg" >"$src/cpack.log" 2>&1 ||
      { cat "$src/cpack.log"; exit 1; }
  )
  ls "$src"/pkg/pelorix_*.deb
}

one=$work/one/pelorix
two=$work/second/copy/of/the/station
copy_tree "$one"
copy_tree "$two"
echo "== first build"
first=$(make_package "$one" 022)
echo "== second build, elsewhere, later"
second=$(make_package "$two" 002)
echo "$(basename "$first"): $(sha256sum <"$first" | cut -c1-16), $(sha256sum <"$second" | cut -c1-16)"
if cmp -s "$first" "$second"; then
  echo "reproducible: the two packages are the same"
  exit 0
fi
diffoscope --text "$work/diffoscope.txt" "$first" "$second" || true
echo "reproducible: the packages differ; diffoscope's report is $work/diffoscope.txt"
[ -n "${1:-}" ] || cat "$work/diffoscope.txt"
exit 1
