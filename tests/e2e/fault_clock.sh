#!/bin/bash
# The fetch against the modem simulator at the edges of the clock: summer
# time ending and beginning during the waits (Los Angeles, 2024), a data
# stamp a little ahead across midnight and one of 13 hours ago, and the PC's
# date rounding with its time half a second before midnight.
. "$SRC_DIR/tests/e2e/fault_lib.bash"

# Every wait of the log lasts its seconds, the stamps read as local time of
# the zone: an hour that comes twice is taken in the order the log runs.
waits_hold() {
  python3 - "$1/HALVIDOR.LOG" <<'PY'
import datetime, re, sys, zoneinfo
zone = zoneinfo.ZoneInfo("America/Los_Angeles")
lines = open(sys.argv[1], "rb").read().decode("latin-1")[:-2].split("\r\n")
previous, moments = None, []
for line in lines:
    m = re.match(r"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d) (.*)", line, re.S)
    if not m:
        continue
    naive = datetime.datetime.strptime(m.group(1), "%m-%d-%Y %H:%M:%S")
    choices = sorted({naive.replace(fold=f, tzinfo=zone).timestamp() for f in (0, 1)})
    later = [t for t in choices if previous is None or t >= previous - 1]
    previous = later[0] if later else choices[-1]
    moments.append((previous, m.group(2)))
waits = 0
for (start, text), (end, after) in zip(moments, moments[1:]):
    d = re.match(r"Start delay: +(\d+) $", text)
    if d:
        waits += 1
        assert after == "End   delay. ", (text, after)
        assert abs(end - start - int(d.group(1))) <= 1, "a wait of %s s took %s s" % (d.group(1), end - start)
assert waits == 4, waits
PY
}

summer_time_case() {  # NAME START
  export TZ=America/Los_Angeles
  new_station "$1" >/dev/null
  SIM_FAKETIME="@$2" start_sim "$1" normal
  HALVIDOR_FAKETIME="@$2" fetch "$1" --outcome "OK          " --states new --tail success --timeout 20
  waits_hold "$work/$1" || { echo "FAIL $1: the waits did not keep their lengths"; return 1; }
}
# Autumn: the settle wait runs from 01:59:58 PDT to 01:00:03 PST.
case_autumn() { summer_time_case autumn "2024-11-03 01:59:58"; }
# Spring: the dial wait runs from 01:59:58 PST to 03:00:28 PDT; ending it
# early would send the request while the modem still dials.
case_spring() { summer_time_case spring "2024-03-10 01:59:53"; }

# A stamp 5 minutes ahead, of the next day: fresh.
case_ahead_across_midnight() {
  new_station ahead_across_midnight >/dev/null
  SIM_FAKETIME="@2024-03-05 23:57:00" start_sim ahead_across_midnight future:5
  HALVIDOR_FAKETIME="@2024-03-05 23:57:00" fetch ahead_across_midnight --outcome "OK          " --states new \
    --tail success --escape obeyed
  grep -q '^12:0[23]:[0-9][0-9] 03-06-2024 OK' "$work/ahead_across_midnight/BREVANOR.MSG" ||
    { echo "FAIL ahead_across_midnight: not the stamp of the next day: $(cat "$work/ahead_across_midnight/BREVANOR.MSG")"; return 1; }
}
# A stamp of 20:00 the evening before, read at 09:00: 13 hours old.
case_thirteen_hours() {
  new_station thirteen_hours >/dev/null
  SIM_FAKETIME="@2024-03-06 09:00:00" start_sim thirteen_hours stale:780
  HALVIDOR_FAKETIME="@2024-03-06 09:00:00" fetch thirteen_hours --outcome "Data Expired" --states new --tail success
  # The two clocks start apart by the programs' start-up times the speed-up,
  # so the age is 13 hours within two minutes (the time-of-day rule gives 1 hour).
  tr -d '\r' < "$work/thirteen_hours/HALVIDOR.LOG" | awk '/^ [0-9]+ $/ && $1 >= 46680 && $1 <= 46920 { found = 1 }
    END { exit !found }' ||
    { echo "FAIL thirteen_hours: the logged age is not 13 hours"; return 1; }
}

# Half a second before midnight the stamps are of the next day, at the
# clock's own pace; Esc ends the fetch before the first second is out.
case_half_a_second_to_midnight() {
  SPEEDUP=1
  local dir
  dir=$(new_station half_a_second_to_midnight)
  start_sim half_a_second_to_midnight normal
  HALVIDOR_FAKETIME="@2024-03-05 23:59:59.5" fetch half_a_second_to_midnight --outcome "Bail Out    " \
    --states old --tail failure --esc-at 0.2
  head -n 1 "$dir/HALVIDOR.LOG" | grep -q '^03-06-2024 00:00:00 \*\* START HALVIDOR' &&
    grep -q '^03-06-2024 00:00:00 Bail Out' "$dir/BREVANOR.MSG" ||
    { echo "FAIL half_a_second_to_midnight: stamps $(head -c 40 "$dir/HALVIDOR.LOG") / $(head -c 40 "$dir/BREVANOR.MSG")"; return 1; }
}

run_cases case_autumn case_spring case_ahead_across_midnight case_thirteen_hours case_half_a_second_to_midnight
echo "fault matrix of the clock: ok"
