#!/bin/bash
# The fault matrix of the link: every scenario of the modem simulator, each
# in a station of its own and all side by side. For each: the exit status 0,
# the one message line with its outcome, the log's ending, SENSOR.STA old or
# new but whole, the terminal restored, nothing left running, and then the
# next call on the same port and modem accepted as usual.
. "$SRC_DIR/tests/e2e/fault_lib.bash"

# case_NAME: the scenario, then what the fetch leaves.
scenario_case() {
  local name=$1 scenario=$2
  shift 2
  new_station "$name" >/dev/null
  start_sim "$name" "$scenario" normal
  fetch "$name" "$@"
  fetch_again_ok "$name"
}

case_busy() { scenario_case busy busy --outcome "BUSY        " --states old --tail failure --escape none; }
case_busy_lower() { scenario_case busy_lower busy:lower --outcome "BUSY        " --states old --tail failure; }
case_nodialtone() { scenario_case nodialtone nodialtone --outcome "NO DIAL     " --states old --tail failure; }
case_nodialtone_spaced() {
  scenario_case nodialtone_spaced nodialtone:spaced --outcome "NO DIAL     " --states old --tail failure
}
case_nocarrier() { scenario_case nocarrier nocarrier --outcome "Time Out    " --states old --tail failure --escape none; }
case_dead() { scenario_case dead dead --outcome "Time Out    " --states old --tail failure; }
case_silence() { scenario_case silence silence --outcome "Time Out    " --states old --tail failure --escape obeyed; }
case_chatter() { scenario_case chatter chatter --outcome "Time Out    " --states old --tail failure --escape obeyed; }
case_short() { scenario_case short short:1999 --outcome "WRONG LEN IN" --states old --tail failure --escape obeyed; }
case_shortest_accepted() {
  scenario_case shortest_accepted short:2000 --outcome "OK          " --states new --tail success --escape obeyed
}
case_stale() { scenario_case stale stale:30 --outcome "Data Expired" --states new --tail success --escape obeyed; }
case_future() { scenario_case future future:5 --outcome "OK          " --states new --tail success --escape obeyed; }
case_cut() { scenario_case cut cut:700 --outcome "Time Out    " --states old --tail failure --escape obeyed; }
case_drop() { scenario_case drop drop:500 --outcome "WRONG LEN IN" --states old --tail failure; }
case_close() { scenario_case close close:500 --outcome "ERR =  57" --states old --tail error --code 57; }
case_flood() {
  scenario_case flood flood --outcome "ERR =  69" --states old --tail error-hangup --code 69 --escape obeyed
}

# A short reply right after the request: without a second of silence first,
# the modem would pass "+++ATH0" on to the data centre and keep the call.
case_short_at_once() {
  scenario_case short_at_once short:150 --outcome "WRONG LEN IN" --states old --tail failure --escape obeyed
}

# Esc while nothing comes, from the data centre or from a dead modem: "Bail
# Out" within a second, not at the next line or the time-out.
case_esc_in_silence() {
  scenario_case esc_in_silence silence --outcome "Bail Out    " --states old --tail failure --esc-at 50 --escape obeyed
}
case_esc_dead_modem() {
  scenario_case esc_dead_modem dead --outcome "Bail Out    " --states old --tail failure --esc-at 20 --escape none
}

# The 12-hour stamp of noon, and a stale stamp of the evening before read
# after midnight.
case_noon() {
  SIM_FAKETIME="@2024-03-05 12:05:00" HALVIDOR_FAKETIME="@2024-03-05 12:05:00" \
    scenario_case noon normal --outcome "OK          " --states new --tail success
}
case_stale_over_midnight() {
  SIM_FAKETIME="@2024-03-06 00:05:00" HALVIDOR_FAKETIME="@2024-03-06 00:05:00" \
    scenario_case stale_over_midnight stale:30 --outcome "Data Expired" --states new --tail success
}

# A data centre of the test's own on the loopback, which the simulator's
# phone book reaches for the station's number: it answers every request with
# the states of the installed detectors, stamped now, with this date field.
start_centre() {
  local name=$1 date=$2 dir="$work/$1"
  python3 - "$dir" "$date" <<'PY' &
import os, socket, sys, time
station, date = sys.argv[1], sys.argv[2].encode("latin-1").decode("unicode_escape").encode("latin-1")
with open(os.path.join(station, "Sensor.utm"), "rb") as f:
    detectors = sum(1 for line in f.read().split(b"\r\n") if line and not line.startswith(b"END"))
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
with open(os.path.join(station, "centre.port.new"), "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(os.path.join(station, "centre.port.new"), os.path.join(station, "centre.port"))
while True:
    call, _ = server.accept()
    request = b""
    while not request.endswith(b"\r"):
        got = call.recv(64)
        if not got:
            break
        request += got
    stamp = time.strftime("%I:%M:%S%p", time.gmtime()).encode()
    call.sendall(b"0" * detectors + b" " + date + stamp + b"\r\n")
PY
  echo $! > "$work/$name-centre.simpid"
  for _ in $(seq 500); do
    [ -e "$dir/centre.port" ] && break
    sleep 0.01
  done
  echo "555 0147 127.0.0.1:$(cat "$dir/centre.port")" > "$dir/phonebook.txt"
}

# The date of the message holds LF CR: by the line rules the CR after an LF
# does not end the line, so the message is accepted, and its success line
# must still be one line with its outcome at column 21.
case_line_end_in_stamp() {
  new_station line_end_in_stamp >/dev/null
  start_centre line_end_in_stamp '03-05-\n\r24'
  SIM_OPTIONS="--phonebook $work/line_end_in_stamp/phonebook.txt" start_sim line_end_in_stamp normal
  fetch line_end_in_stamp --outcome "OK          " --states new --tail success
}

run_cases case_line_end_in_stamp case_busy case_busy_lower case_nodialtone case_nodialtone_spaced case_nocarrier case_dead \
  case_silence case_chatter case_short case_short_at_once case_shortest_accepted case_stale case_future case_cut \
  case_drop case_close case_flood case_noon case_stale_over_midnight case_esc_in_silence case_esc_dead_modem
echo "fault matrix of the link: ok"
