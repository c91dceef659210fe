#!/usr/bin/env bash
# Soak run of the area map: CYCLES refresh cycles (default 500) against the
# modem simulator with the real fetch program, the clocks of all three sped
# up together by libfaketime; then the growth of the map's resident memory,
# its open descriptors and its child processes are checked and printed.
#
#   scripts/soak.sh 500           with the programs of build/
#   BUILD_DIR=build-rel scripts/soak.sh 500
#
# SPEEDUP (default 50) is how much faster the clocks run; RSS_KIB (default
# 1024) the growth allowed, and SANITIZED=1 only reports it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cycles=${1:-500}
build=$(cd "${BUILD_DIR:-$src/build}" && pwd)
speedup=${SPEEDUP:-50}
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
for program in "$build/tests/unit_tests" "$build/halvidor/halvidor" "$build/tools/modemsim/modemsim"; do
  [ -x "$program" ] || { echo "soak: $program is not built (cmake --build $build)" >&2; exit 2; }
done
[ -r "$faketime_lib" ] || { echo "soak: libfaketime is not installed ($faketime_lib)" >&2; exit 2; }

station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT
for f in Coast.utm Xyminmax.txt Sensor.utm Fwy.utm Fwylabel.txt Map{0..9}.grh; do
  cp "$src/data/$f" "$station/"
done
# Worked with the keyboard: Enter refreshes.
printf 'COM12400    555 0147         FWY001N' > "$station/BREVANOR.INI"

export TZ=UTC
# The sanitizer runtime would insist on coming before libfaketime.
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:${ASAN_OPTIONS:-}"
limit=${RSS_KIB:-1024}
[ "${SANITIZED:-0}" = 1 ] && limit=""
# The fetch program as the map finds it in the station: the real one, its
# clock sped up with the simulator's. The map runs on the test's own clock.
cat > "$station/halvidor" <<SH
#!/bin/sh
exec env LD_PRELOAD="$faketime_lib" "$build/halvidor/halvidor"
SH
chmod +x "$station/halvidor"
# One shell under libfaketime starts the simulator and hands its clock on
# (FAKETIME_SHARED) to every fetch; the map itself is started without it.
cd "$station"
env LD_PRELOAD="$faketime_lib" FAKETIME="+0 x$speedup" \
  PELORIX_SOAK_STATION="$station" PELORIX_SOAK_CYCLES="$cycles" ${limit:+PELORIX_SOAK_RSS_KIB=$limit} \
  MODEMSIM="$build/tools/modemsim/modemsim" UNIT_TESTS="$build/tests/unit_tests" bash -c '
    "$MODEMSIM" -q --line-speed 9600 </dev/null >/dev/null 2>modemsim.err &
    sim=$!
    for _ in $(seq 500); do [ -L COM1 ] && break; sleep 0.01; done
    status=0
    env -u LD_PRELOAD "$UNIT_TESTS" --gtest_filter=AreaMapSoak.* --gtest_brief=1 </dev/null || status=$?
    kill $sim
    wait $sim || true
    [ ! -s modemsim.err ] || { echo "modemsim:"; cat modemsim.err; }
    exit $status'
