#!/bin/bash
# The data centre never answers: the reply time-out ends the fetch as
# "Time Out" 60 seconds after the request, and the call is hung up.
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime
SPEEDUP=20

settings
sensors
printf '0123-\r\n' > "$station/old.sta"
cp "$station/old.sta" "$station/SENSOR.STA"
start_sim --scenario silence
fetch
stop_sim
echo "fetch: real, user, system seconds at x$SPEEDUP: $run_times"
expect_outcome "Time Out    "
status_unchanged
python3 - "$station/HALVIDOR.LOG" <<'PY' || fail "the time-out came at the wrong time or the log is wrong"
import datetime, sys
log = open(sys.argv[1], "rb").read().decode("latin-1")[:-2].split("\r\n")
stamp = lambda line: datetime.datetime.strptime(line[:19], "%m-%d-%Y %H:%M:%S")
texts = [line[20:] for line in log]
request = texts.index("Request data: FFWY001")
assert texts[request + 1:request + 4] == ["Line input: ATDT555 0147     ", "Line input: ", "Line input: \nCONNECT 2400"], texts
timed_out = texts.index("Time Out" + " " * 46)
assert timed_out == request + 4, texts
took = (stamp(log[timed_out]) - stamp(log[request])).total_seconds()
assert 59 <= took <= 61, took
assert texts[timed_out + 1] == "Command mode: +++" and texts[timed_out + 4] == "Hangup: ATH", texts
assert len(log) == timed_out + 7, len(log)
PY
echo "halvidor silence: ok"
