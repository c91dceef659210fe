#!/usr/bin/env bash
# simulator-fetch.sh BUILD_DIR "YYYY-MM-DD HH:MM:SS" [MODEMSIM_OPTION...]:
# in the station directory it is run in, one fetch from the simulator's
# traffic model (or what the options give it, e.g. --pems FILE) at that
# moment: the simulator on COM1 and the fetch program, their clocks
# started at the same moment and sped up ten times. Fails unless the fetch
# is "OK". Used by the scripts that make the guide's pictures.
. "$(dirname "$0")/lib/pictures.bash"
moment=$2
shift 2
LD_PRELOAD=$faketime_lib FAKETIME="@$moment x10" "$build/tools/modemsim/modemsim" -q "$@" </dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e COM1 ] && break; sleep 0.05; done
[ -e COM1 ] || { echo "simulator-fetch: the simulator made no COM1" >&2; exit 1; }
LD_PRELOAD=$faketime_lib FAKETIME="@$moment x10" "$build/halvidor/halvidor" </dev/null >/dev/null
grep -q ' OK' BREVANOR.MSG || { echo "simulator-fetch: the fetch failed: $(cat BREVANOR.MSG)" >&2; exit 1; }
