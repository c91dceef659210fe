# Sourced by the scripts that make the README's pictures, with their own
# arguments: the tree ($top), the build they take as their first argument
# (default build/, as $build), the packages they need and the programs of
# the build they run (need_built), and libfaketime ($faketime_lib).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/packages.sh"
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
# A program started under libfaketime at a start time (the station's shell,
# the fetch it runs) goes on from its parent's time instead of starting
# again at the start time, so that the data's ages come out right.
export FAKETIME_DONT_RESET=1

# need_built NAME PROGRAM...: each program (a path in the build) is there.
need_built() {
  local name=$1 program
  shift
  for program in "$@"; do
    [ -x "$build/$program" ] || { echo "$name: no $program in $build (build it first)" >&2; exit 1; }
  done
}
