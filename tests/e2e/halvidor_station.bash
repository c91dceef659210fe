# Sourced by the halvidor_*.sh tests: a station directory, the modem
# simulator linked there as COM1, and runs of the fetch program, all with the
# clock sped up by libfaketime.
set -euo pipefail

HALVIDOR="$BIN_DIR/halvidor/halvidor"
MODEMSIM="$BIN_DIR/tools/modemsim/modemsim"
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
SPEEDUP=${SPEEDUP:-10}
export TZ=UTC
# The sanitizer runtime would insist on coming before libfaketime.
export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"

need() {
  for what in "$@"; do
    case $what in
      modemsim) [ -x "$MODEMSIM" ] || { echo "SKIP: no modem simulator at $MODEMSIM"; exit 0; } ;;
      faketime) [ -r "$FAKETIME_LIB" ] || { echo "SKIP: libfaketime is not installed ($FAKETIME_LIB)"; exit 0; } ;;
    esac
  done
  [ -x "$HALVIDOR" ] || { echo "FAIL: no fetch program at $HALVIDOR"; exit 1; }
}

station=$(mktemp -d)
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap 'stop_sim; rm -rf "$station"' EXIT

fail() {
  echo "FAIL: $*"
  for f in BREVANOR.MSG HALVIDOR.LOG halvidor.out modemsim.err; do
    [ -f "$station/$f" ] && { echo "--- $f"; cat -A "$station/$f" | cut -c1-160; }
  done
  exit 1
}

# The installed settings (COM1, 2400, "555 0147", FWY001) unless given others.
settings() {
  printf '%s' "${1:-COM12400    555 0147         FWY001Y}" > "$station/BREVANOR.INI"
}

# The installed detector list: the data message carries one state per detector.
sensors() {
  cp "$SRC_DIR/data/Sensor.utm" "$station/Sensor.utm"
  detectors=$(grep -vc '^END' "$station/Sensor.utm")
}

start_sim() {
  stop_sim
  rm -f "$station/modemsim.err"
  (cd "$station" && LD_PRELOAD=$FAKETIME_LIB FAKETIME="+0 x$SPEEDUP" exec "$MODEMSIM" -q "$@" \
     </dev/null >/dev/null 2>"$station/modemsim.err") &
  sim_pid=$!
  for _ in $(seq 500); do
    [ -L "$station/COM1" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || fail "modemsim ended before linking COM1"
    sleep 0.01
  done
  fail "modemsim linked no COM1"
}

# One run of the fetch program in the station, time sped up; $run_status is
# its exit status, $run_times its real, user and system seconds.
fetch() {
  set +e
  run_times=$( { TIMEFORMAT='%R %U %S'
                 time (cd "$station" && LD_PRELOAD=$FAKETIME_LIB FAKETIME="+0 x$SPEEDUP" \
                         "$HALVIDOR" </dev/null >"$station/halvidor.out" 2>&1); } 2>&1)
  run_status=$?
  set -e
  [ "$run_status" -eq 0 ] || fail "exit status $run_status"
  # The fetch program prints nothing; anything here is a sanitizer's report.
  [ ! -s "$station/halvidor.out" ] || fail "the fetch program printed something"
}

# Characters 21 to 32 of the message line, as the map reads them (12, or
# fewer for an error line).
outcome() { head -n 1 "$station/BREVANOR.MSG" | tr -d '\r\n' | cut -c 21-32; }

expect_outcome() {
  local got
  got=$(outcome)
  [ "$got" = "$1" ] || fail "outcome \"$got\", expected \"$1\""
  # One line, CR LF at its end, and the outcome field whole (74) or an error (26 + digits).
  python3 - "$station/BREVANOR.MSG" "$1" <<'PY' || fail "message line malformed"
import re, sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n") and data.count(b"\r") == 1, data
line = data[:-2].decode()
if sys.argv[2].startswith("ERR = "):
    assert re.fullmatch(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ERR =  \d+", line), line
else:
    assert len(line) == 74 and line[19] == " ", line
PY
}

# The log's entries with their stamps taken off, one per CR LF.
log_entries() {
  python3 - "$station/HALVIDOR.LOG" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read().decode("latin-1")
assert data.endswith("\r\n"), "the log does not end with CR LF"
for line in data[:-2].split("\r\n"):
    line = re.sub(r"^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d ", "", line)
    print(line.replace("\n", "<LF>").replace("\r", "<CR>"))
PY
}

status_unchanged() {
  cmp -s "$station/SENSOR.STA" "$station/old.sta" || fail "SENSOR.STA changed on \"$(outcome)\""
}
