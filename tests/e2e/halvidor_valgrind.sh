#!/bin/bash
# One whole fetch under valgrind's memcheck, against the modem simulator:
# no invalid access, no use of undefined values, no leak, and the run still
# ends as the plain one does. Only the build without the sanitizers can run
# under valgrind, so the sanitized build's test command skips it.
. "$SRC_DIR/tests/e2e/fault_lib.bash"
if [ "${SANITIZED:-0}" = 1 ]; then
  echo "SKIP: valgrind runs on the build without the sanitizers"
  exit 0
fi
command -v valgrind >/dev/null || { echo "SKIP: valgrind is not installed"; exit 0; }

case_under_valgrind() {
  new_station valgrind >/dev/null
  start_sim valgrind normal
  # valgrind itself is not sped up; the program it runs is.
  python3 "$SRC_DIR/tests/e2e/fault_case.py" --case valgrind --station "$work/valgrind" \
    --output "$work/valgrind.out" --faketime "+0 x$SPEEDUP" --faketime-lib "$FAKETIME_LIB" --timeout 240 \
    --outcome "OK          " --states new --tail success -- \
    valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --log-file="$work/valgrind.log" "$HALVIDOR"
  # valgrind has no table entry for the exclusive-use ioctls of the port
  # (TIOCEXCL, TIOCNXCL, which take no argument) and says so; that is no finding.
  sed -i -e '/noted but unhandled ioctl 0x540[cd] with no size/d' \
    -e '/This could cause spurious value errors to appear/d' -e '/README_MISSING_SYSCALL_OR_IOCTL/d' "$work/valgrind.log"
  if [ -s "$work/valgrind.log" ]; then
    echo "FAIL valgrind: memcheck reported"
    cat "$work/valgrind.log"
    return 1
  fi
}
run_cases case_under_valgrind
echo "halvidor under valgrind: ok"
