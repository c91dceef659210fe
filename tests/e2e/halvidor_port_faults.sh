#!/bin/bash
# Faults of the port reach the error path: more than 4096 bytes waiting
# during the dial wait (ERR = 69, then a hang-up), and the pseudo-terminal
# closed in the middle of the data message (ERR = 57, no hang, no crash).
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime

settings
sensors
printf '0123-\r\n' > "$station/old.sta"

cp "$station/old.sta" "$station/SENSOR.STA"
start_sim --scenario flood
fetch
stop_sim
expect_outcome "ERR =  69"
entries=$(log_entries)
[ "$(sed -n '6,8p' <<< "$entries")" = "Start delay:  30 
HALVIDOR ERROR CODE =  69
Command mode: +++" ] || fail "flood: log $entries"
status_unchanged

cp "$station/old.sta" "$station/SENSOR.STA"
start_sim --scenario close:500
fetch
stop_sim
echo "fetch with the port closed under it: real, user, system seconds: $run_times"
expect_outcome "ERR =  57"
log_entries | grep -x 'HALVIDOR ERROR CODE =  57' >/dev/null || fail "close: no error code in the log"
status_unchanged
echo "halvidor port faults: ok"
