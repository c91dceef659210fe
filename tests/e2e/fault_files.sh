#!/bin/bash
# The fetch program in a station directory that is unlucky or hostile, each
# case in a station of its own, side by side, under a memory and a time
# limit: the settings file, the log or the message file as a FIFO, a
# directory, a link to /dev/zero or an 8 GB file; 8 GB files where it writes;
# a link planted at the status file's temporary copy; two spellings of the
# names it writes. Each ends at once with its message line, leaves the
# entries it refused as they were, and changes nothing outside the station.
. "$SRC_DIR/tests/e2e/fault_lib.bash"
. "$SRC_DIR/tests/e2e/unlucky_files.bash"

LIMITS=(--memory-limit "$MEMORY_LIMIT_MB" --timeout 20)
outside="$work/outside"
mkdir -p "$outside"
printf 'not the station'"'"'s\n' > "$outside/victim"
cp "$outside/victim" "$work/victim.orig"

left_spoiled() {  # CASE NAME KIND
  still_spoiled "$work/$1" "$2" "$3" || { echo "FAIL $1: $2 was changed"; return 1; }
}

# The settings file as no settings file: refused as a file that cannot be
# read (75), the port never opened.
settings_case() {
  local name=$1 kind=$2
  spoil "$(new_station "$name")" BREVANOR.INI "$kind"
  fetch "$name" --outcome "ERR =  75" --states old --tail error --code 75 "${LIMITS[@]}"
  left_spoiled "$name" BREVANOR.INI "$kind"
}
case_settings_fifo() { settings_case settings_fifo fifo; }
case_settings_directory() { settings_case settings_directory directory; }
case_settings_zero() { settings_case settings_zero zero; }
case_settings_sparse() { settings_case settings_sparse sparse; }

# A log that cannot be kept: the message line says why.
log_case() {
  local name=$1 kind=$2
  spoil "$(new_station "$name")" HALVIDOR.LOG "$kind"
  fetch "$name" --outcome "ERR =  75" --states old --tail none "${LIMITS[@]}"
  left_spoiled "$name" HALVIDOR.LOG "$kind"
}
case_log_fifo() { log_case log_fifo fifo; }
case_log_zero() { log_case log_zero zero; }

# No message line can be written: the old "OK" is gone, the map shows
# "No result".
case_message_fifo() {
  spoil "$(new_station message_fifo)" BREVANOR.MSG fifo
  fetch message_fifo --outcome NONE --states old --tail error --code 75 "${LIMITS[@]}"
  left_spoiled message_fifo BREVANOR.MSG fifo
}

# Written files of 8 GB are written anew, and small.
case_large_written() {
  local dir
  dir=$(new_station large_written)
  spoil "$dir" HALVIDOR.LOG sparse
  spoil "$dir" SENSOR.STA sparse
  start_sim large_written normal
  fetch large_written --outcome "OK          " --states new --tail success "${LIMITS[@]}"
  [ "$(stat -c %s "$dir/HALVIDOR.LOG")" -lt 4096 ] || { echo "FAIL large_written: the log kept its size"; return 1; }
}

# A link planted at the status file's temporary copy is removed, never
# written through; SENSOR.STA becomes a plain file.
planted_case() {
  local name=$1 target=$2 dir
  dir=$(new_station "$name")
  ln -s "$target" "$dir/SENSOR.NEW"
  start_sim "$name" normal
  fetch "$name" --outcome "OK          " --states new --tail success "${LIMITS[@]}"
  [ -f "$dir/SENSOR.STA" ] && [ ! -L "$dir/SENSOR.STA" ] || { echo "FAIL $name: SENSOR.STA is a link"; return 1; }
}
case_planted_link() { planted_case planted_link "$outside/victim"; }
case_planted_dangling() { planted_case planted_dangling "$outside/made"; }

# Two spellings of each name it writes: the first in byte order is written
# (the map reads that one), the other is left as it was.
case_two_spellings() {
  local dir
  dir=$(new_station two_spellings)
  printf 'other\r\n' > "$dir/Brevanor.msg"
  printf 'other\r\n' > "$dir/Sensor.sta"
  start_sim two_spellings normal
  fetch two_spellings --outcome "OK          " --states new --tail success "${LIMITS[@]}"
  for f in Brevanor.msg Sensor.sta; do
    [ "$(cat "$dir/$f")" = $'other\r' ] || { echo "FAIL two_spellings: $f was written"; return 1; }
  done
}

run_cases case_settings_fifo case_settings_directory case_settings_zero case_settings_sparse \
  case_log_fifo case_log_zero case_message_fifo case_large_written case_planted_link \
  case_planted_dangling case_two_spellings
[ "$(ls -A "$outside")" = victim ] && cmp -s "$outside/victim" "$work/victim.orig" ||
  { echo "FAIL: the fetch changed files outside its station: $(ls -A "$outside")"; exit 1; }
echo "the fetch program in unlucky station directories: ok"
