#!/bin/bash
# Failures that end a fetch early: a busy number (in both letter cases), a
# port name that is no port, and no settings file at all. The exit status is
# 0 every time, and SENSOR.STA of the last accepted reply stays as it was.
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need faketime

printf '0123-0123-\r\n' > "$station/old.sta"
cp "$station/old.sta" "$station/SENSOR.STA"

# No modem needed: the port layer knows only COM1 and COM2.
settings "COM32400    555 0147         FWY001Y"
fetch
expect_outcome "ERR =  64"
[ "$(log_entries)" = "** START HALVIDOR ** 
Open MODEM port: COM3:2400,n,8,1,rb4096
HALVIDOR ERROR CODE =  64" ] || fail "log of a wrong port name: $(log_entries)"
status_unchanged

# A missing settings file is reported, not created.
rm "$station/BREVANOR.INI"
fetch
expect_outcome "ERR =  53"
[ ! -e "$station/BREVANOR.INI" ] || fail "a BREVANOR.INI was created"
[ "$(log_entries)" = "** START HALVIDOR ** 
HALVIDOR ERROR CODE =  53" ] || fail "log without settings: $(log_entries)"
status_unchanged

need modemsim
settings
sensors
for scenario in busy busy:lower; do
  start_sim --scenario "$scenario"
  fetch
  stop_sim
  expect_outcome "BUSY        "
  answer=BUSY
  [ "$scenario" = busy:lower ] && answer=busy
  entries=$(log_entries)
  [ "$(sed -n '9,13p' <<< "$entries")" = "Line input: ATDT555 0147     
Line input: 
Line input: <LF>$answer
BUSY$(printf '%50s' '')
Command mode: +++" ] || fail "log of $scenario: $entries"
  [ "$(wc -l <<< "$entries")" -eq 18 ] || fail "log of $scenario has $(wc -l <<< "$entries") entries"
  grep -q 'Message len' <<< "$entries" && fail "a BUSY run logged a message length"
  status_unchanged
done
echo "halvidor failures: ok"
