# Sourced by the fault_*.sh tests: station directories of their own for
# cases that run side by side, the modem simulator in each, and the runs of
# the fetch program through fault_case.py, all with the clock sped up.
set -euo pipefail

HALVIDOR="$BIN_DIR/halvidor/halvidor"
MODEMSIM="$BIN_DIR/tools/modemsim/modemsim"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
SPEEDUP=${SPEEDUP:-20}
export TZ=UTC
# The sanitizer runtime would insist on coming before libfaketime.
export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"
SETTINGS="COM12400    555 0147         FWY001Y"
OLD_STATES=$'0123-0123-old\r\n'
OLD_OK_LINE="10:15:30 03-04-2024 OK$(printf '%52s' '')"

for tool in "$HALVIDOR" "$MODEMSIM"; do
  [ -x "$tool" ] || { echo "SKIP: $tool is not built"; exit 0; }
done
[ -r "$FAKETIME_LIB" ] || { echo "SKIP: libfaketime is not installed ($FAKETIME_LIB)"; exit 0; }

work=$(mktemp -d)
# libfaketime leaves the clock it would share with children behind when its
# process is killed.
forget_clock() { rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"; }
cleanup() {
  local f pid
  for f in "$work"/*.simpid; do
    [ -e "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    forget_clock "$pid"
  done
  for f in "$work"/*.undo; do
    [ -e "$f" ] || continue
    bash "$f" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A station of the installed files, with the states and the "OK" line of an
# earlier fetch, which a failed fetch must not bring back.
new_station() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf '%s' "${2:-$SETTINGS}" > "$dir/BREVANOR.INI"
  cp "$SRC_DIR/data/Sensor.utm" "$dir/Sensor.utm"
  printf '%s' "$OLD_STATES" > "$dir/SENSOR.STA"
  printf '%s\r\n' "$OLD_OK_LINE" > "$dir/BREVANOR.MSG"
  echo "$dir"
}

# The simulator in the station, linked as COM1; the calls take the given
# scenarios in turn; SIM_OPTIONS holds any further options. Its notes of
# each call go to modemsim.err, where fault_case.py reads the hang-up.
start_sim() {
  local name=$1 dir="$work/$1"
  shift
  local args=()
  for scenario in "$@"; do args+=(--scenario "$scenario"); done
  # shellcheck disable=SC2086 # SIM_OPTIONS: further options, split at blanks
  (cd "$dir" && LD_PRELOAD=$FAKETIME_LIB FAKETIME="${SIM_FAKETIME:-+0} x$SPEEDUP" exec "$MODEMSIM" \
     ${SIM_OPTIONS:-} "${args[@]}" </dev/null >/dev/null 2>"$dir/modemsim.err") &
  echo $! > "$work/$name.simpid"
  for _ in $(seq 500); do
    [ -L "$dir/COM1" ] && return 0
    kill -0 "$(cat "$work/$name.simpid")" 2>/dev/null || { echo "FAIL $name: modemsim ended"; cat "$dir/modemsim.err"; return 1; }
    sleep 0.01
  done
  echo "FAIL $name: modemsim linked no COM1"
  return 1
}

stop_sim() {
  local pidfile="$work/$1.simpid" pid
  [ -e "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  forget_clock "$pid"
  rm -f "$pidfile"
}

# One fetch and its checks: fetch NAME OPTIONS... (see fault_case.py).
fetch() {
  local name=$1
  shift
  python3 "$SRC_DIR/tests/e2e/fault_case.py" --case "$name" --station "$work/$name" --output "$work/$name.out" \
    --faketime "${HALVIDOR_FAKETIME:-+0} x$SPEEDUP" --faketime-lib "$FAKETIME_LIB" "$@" -- "$HALVIDOR"
}

# After the fault, the port and the modem take the next call as usual.
fetch_again_ok() {
  local name=$1
  printf '%s' "$OLD_STATES" > "$work/$name/SENSOR.STA"
  fetch "$name" --outcome "OK          " --states new --tail success --escape obeyed | sed 's/^ok  /ok  +/'
}

# Runs the named case functions side by side, each in its own station, and
# prints their reports in order; fails when any case failed.
run_cases() {
  local name failed=0
  for name in "$@"; do
    ( set -e; "$name" ) >"$work/$name.report" 2>&1 &
    echo $! > "$work/$name.runpid"
  done
  for name in "$@"; do
    if ! wait "$(cat "$work/$name.runpid")"; then
      failed=1
      grep -q '^FAIL' "$work/$name.report" || echo "FAIL $name: the case stopped" >> "$work/$name.report"
      for f in "$name/BREVANOR.MSG" "$name/HALVIDOR.LOG" "$name.out" "$name/modemsim.err"; do
        [ -s "$work/$f" ] && { echo "--- $f"; cat -A "$work/$f" | tail -n 12 | cut -c1-150; }
      done >> "$work/$name.report"
    fi
    cat "$work/$name.report"
    stop_sim "$name"
  done
  return $failed
}
