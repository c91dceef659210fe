#!/bin/bash
# Replies that are not accepted, or accepted as old: chatter of more than
# seven lines (Time Out), a line too short (WRONG LEN INPUT), a stale stamp
# (Data Expired, the status file rewritten all the same).
. "$SRC_DIR/tests/e2e/halvidor_station.bash"
need modemsim faketime

settings
sensors
printf '0123-\r\n' > "$station/old.sta"

run() {
  cp "$station/old.sta" "$station/SENSOR.STA"
  start_sim --scenario "$1"
  fetch
  stop_sim
}

run chatter
expect_outcome "Time Out    "
[ "$(log_entries | grep -c '^Line input: ')" -eq 8 ] || fail "chatter: not eight lines read"
status_unchanged

run short:1999
expect_outcome "WRONG LEN IN"
grep -qa "WRONG LEN INPUT: 1999 " "$station/BREVANOR.MSG" || fail "short: the length is not in the message line"
log_entries | grep -x 'Message len=  1999' >/dev/null || fail "short: no message length logged"
status_unchanged

run stale:30
expect_outcome "Data Expired"
[ "$(wc -c < "$station/SENSOR.STA")" -eq $((detectors + 2)) ] || fail "stale: SENSOR.STA not rewritten"
age=$(log_entries | sed -n '21p')
[ "$age" -ge 1790 ] && [ "$age" -le 1830 ] || fail "stale: age $age, expected about 1800"
echo "halvidor reply: ok"
