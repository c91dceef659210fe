#!/bin/bash
# The fetch program ended by a signal in the middle of its run: in the dial
# wait, in the middle of the data message, without a terminal, and by
# SIGKILL. It dies of the signal (only a run that ends through its endings
# has the exit status 0), after putting the terminal back as it found it;
# its message file then holds no line, so the map shows "No result", never
# the old "OK"; SENSOR.STA is whole; nothing is left running; and the port
# and the modem take the next call as usual.
. "$SRC_DIR/tests/e2e/fault_lib.bash"

# signal_case NAME SCENARIO SIGNAL SECONDS [fault_case.py options]: SECONDS
# of real time after the start, the clock running $SPEEDUP times as fast.
signal_case() {
  local name=$1 scenario=$2 signal=$3 after=$4 number
  shift 4
  number=$(kill -l "$signal")
  new_station "$name" >/dev/null
  start_sim "$name" "$scenario" normal
  fetch "$name" --signal "$signal@$after" --status "-$number" --outcome NONE --states either --tail cut "$@"
  fetch_again_ok "$name"
}

# 20 s into the run: the 30-second dial wait.
case_term_in_dial_wait() { signal_case term_in_dial_wait normal TERM 1.0; }
case_hup_in_dial_wait() { signal_case hup_in_dial_wait normal HUP 1.0; }
# 60 s into the run: the message stopped half-way and the line is quiet.
case_int_mid_message() { signal_case int_mid_message cut:700 INT 3.0; }
case_term_without_terminal() { signal_case term_without_terminal cut:700 TERM 3.0 --no-tty; }
case_kill_mid_message() { signal_case kill_mid_message cut:700 KILL 3.0; }

run_cases case_term_in_dial_wait case_hup_in_dial_wait case_int_mid_message case_term_without_terminal \
  case_kill_mid_message
echo "fault matrix of signals: ok"
