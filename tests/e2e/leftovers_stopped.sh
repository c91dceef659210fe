#!/usr/bin/env bash
# What a whole-program test starts ends with it: the guard that runs each
# test names and stops what the test left running and fails it; when the
# guard and the test are killed, as ctest does to a test that runs too
# long, its watchdog stops what is left; and a test that starts two X
# servers and stops neither leaves none.
set -euo pipefail
. "$SRC_DIR/tests/e2e/lib/procs.sh"
guard="$SRC_DIR/tests/e2e/lib/guard.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# alive PIDFILE: the process written there still runs (a zombie does not).
alive() {
  local stat
  stat=$(cat "/proc/$(cat "$1")/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# A test that leaves a child, one deaf to SIGTERM, and an orphan (its
# parent gone) behind, then ends with the status given.
cat > "$work/leaves.sh" <<'EOF'
sleep 600 >/dev/null 2>&1 &
echo $! > "$WORK/child.pid"
(trap '' TERM; exec sleep 600) >/dev/null 2>&1 &
echo $! > "$WORK/deaf.pid"
( sleep 600 >/dev/null 2>&1 & echo $! > "$WORK/orphan.pid" )
echo "leaves: ran"
exit "$1"
EOF
# A test that stops what it starts.
cat > "$work/tidy.sh" <<'EOF'
sleep 600 >/dev/null 2>&1 &
kill $!
echo "tidy: ran"
exit "$1"
EOF

# guard SCRIPT STATUS: the guard's output in $out, its status in $got.
run_guard() {
  got=0
  out=$(WORK=$work PELORIX_TEST_LEFTOVERS="$work/leftovers" bash "$guard" "$work/$1" "$2") || got=$?
}

# SCRIPT|STATUS|GUARD'S STATUS|LEFT: the guard keeps the test's status, and
# fails a test that passed but left something.
for entry in "tidy.sh|0|0|no" "tidy.sh|3|3|no" "leaves.sh|0|1|yes" "leaves.sh|4|4|yes"; do
  IFS='|' read -r script status want left <<<"$entry"
  rm -f "$work/leftovers" "$work"/*.pid
  run_guard "$script" "$status"
  [ "$got" = "$want" ] || fail "$script $status: the guard ended with $got, wanted $want: $out"
  grep -q "ran$" <<<"$out" || fail "$script $status: the test's output is missing: $out"
  if [ "$left" = yes ]; then
    for what in child deaf orphan; do
      alive "$work/$what.pid" && fail "$script $status: its $what still runs"
      grep -q "^  $(cat "$work/$what.pid") sleep 600$" <<<"$out" || fail "$script $status: its $what is not named: $out"
    done
    head -n 1 "$work/leftovers" | grep -qx "leaves: left running after the test ended:" ||
      fail "$script $status: the run's file says: $(cat "$work/leftovers")"
  else
    [ ! -e "$work/leftovers" ] || fail "$script $status: the run's file says: $(cat "$work/leftovers")"
    [ "$out" = "tidy: ran" ] || fail "$script $status: the guard said more: $out"
  fi
  [ "$left" = yes ] && said=", naming and stopping what was left" || said=", nothing to stop"
  echo "ok   $script ending with $status: the guard ends with $want$said"
done

# Killed: the test waits, after leaving its orphan; the guard, the test's
# shell and its child are killed the way ctest does it.
cat > "$work/killed.sh" <<'EOF'
echo $$ > "$WORK/test.pid"
( sleep 600 >/dev/null 2>&1 & echo $! > "$WORK/orphan.pid" )
sleep 600 >/dev/null 2>&1 &
echo $! > "$WORK/child.pid"
wait
EOF
rm -f "$work/leftovers" "$work"/*.pid
WORK=$work PELORIX_TEST_LEFTOVERS="$work/leftovers" bash "$guard" "$work/killed.sh" >/dev/null 2>&1 &
killed_guard=$!
for _ in $(seq 100); do [ -s "$work/child.pid" ] && [ -s "$work/orphan.pid" ] && break; sleep 0.05; done
[ -s "$work/child.pid" ] || fail "killed: the test did not start"
kill -KILL "$killed_guard" "$(cat "$work/test.pid")" "$(cat "$work/child.pid")"
wait "$killed_guard" 2>/dev/null || true
for _ in $(seq 100); do alive "$work/orphan.pid" || break; sleep 0.05; done
alive "$work/orphan.pid" && fail "killed: the orphan still runs"
grep -qx "killed: still running when the test was stopped:" "$work/leftovers" &&
  grep -qx "  $(cat "$work/orphan.pid") sleep 600" "$work/leftovers" ||
  fail "killed: the run's file says: $(cat "$work/leftovers" 2>/dev/null)"
echo "ok   guard and test killed: the watchdog stopped the orphan and named it"

# Two X servers, neither stopped: the first goes when the second starts,
# the second with the test's shell, and the guard finds nothing left.
if command -v Xvfb >/dev/null; then
  cat > "$work/servers.sh" <<EOF
. "$SRC_DIR/tests/e2e/lib/xvfb.sh"
start_xvfb
echo \$XVFB_PID > "\$WORK/first.pid"
start_xvfb
echo \$XVFB_PID > "\$WORK/second.pid"
! kill -0 "\$(cat "\$WORK/first.pid")" 2>/dev/null || echo "the first still runs"
echo "servers: ran"
EOF
  rm -f "$work/leftovers" "$work"/*.pid
  run_guard servers.sh 0
  [ "$got" = 0 ] && [ "$out" = "servers: ran" ] || fail "two servers: the guard ended with $got: $out"
  [ "$(cat "$work/first.pid")" != "$(cat "$work/second.pid")" ] || fail "two servers: one server"
  for what in first second; do alive "$work/$what.pid" && fail "two servers: the $what still runs"; done
  echo "ok   two X servers started, none stopped: none left"
fi
echo "leftovers stopped: ok"
