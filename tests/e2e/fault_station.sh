#!/bin/bash
# The fault matrix of the station: a port name that is no port, a port whose
# device is missing, a missing, short or line-broken BREVANOR.INI, a station
# directory that cannot be written (three ways: entries fixed, a read-only
# mount, the fetch run as nobody), and a full disk. Each case in a station of
# its own, side by side. Where the run cannot write its message line, the
# old "OK" line must not stay as if it were this fetch's.
. "$SRC_DIR/tests/e2e/fault_lib.bash"

skip() { echo "skip $1: $2"; }

case_port_name() {
  new_station port_name "COM32400    555 0147         FWY001Y" >/dev/null
  fetch port_name --outcome "ERR =  64" --states old --tail error --code 64
}
case_missing_device() {
  local dir
  dir=$(new_station missing_device)
  ln -s /dev/pelorix-no-such-port "$dir/COM1"
  fetch missing_device --outcome "ERR =  68" --states old --tail error --code 68
}
case_missing_settings() {
  local dir
  dir=$(new_station missing_settings)
  rm "$dir/BREVANOR.INI"
  fetch missing_settings --outcome "ERR =  53" --states old --tail error --code 53
  [ ! -e "$dir/BREVANOR.INI" ] || { echo "FAIL missing_settings: a BREVANOR.INI was made"; return 1; }
}
case_short_settings() {
  new_station short_settings "COM12400    555 0147" >/dev/null
  fetch short_settings --outcome "ERR =  62" --states old --tail error --code 62
}
case_settings_as_lines() {
  # The line end takes bytes 5 and 6: the speed field reads CR LF "24".
  new_station settings_as_lines $'COM1\r\n2400    555 0147         FWY001Y' >/dev/null
  start_sim settings_as_lines normal
  fetch settings_as_lines --outcome "ERR =  5" --states old --tail error --code 5
}

# Entries cannot be made in the directory, but its files can be written: the
# new status file cannot be made, and the message line says so.
case_fixed_entries() {
  local dir
  dir=$(new_station fixed_entries)
  : > "$dir/HALVIDOR.LOG"
  start_sim fixed_entries normal
  if ! chattr +i "$dir" 2>/dev/null; then
    skip fixed_entries "chattr +i is not supported here"
    return 0
  fi
  echo "chattr -i '$dir'" > "$work/fixed_entries.undo"
  fetch fixed_entries --outcome "ERR =  70" --states old --tail error --code 70
  chattr -i "$dir"
}

# Nothing can be written: the old "OK" line stays, and the map shows "No result".
case_read_only() {
  local dir
  dir=$(new_station read_only)
  start_sim read_only normal
  if ! { mount --bind "$dir" "$dir" 2>/dev/null && mount -o remount,bind,ro "$dir" 2>/dev/null; }; then
    umount "$dir" 2>/dev/null || true
    skip read_only "bind mounts are not allowed here"
    return 0
  fi
  echo "umount '$dir'" > "$work/read_only.undo"
  fetch read_only --outcome NONE --states old --tail none
  umount "$dir"
}
case_as_nobody() {
  local dir
  dir=$(new_station as_nobody)
  if [ "$(id -u)" -ne 0 ]; then
    skip as_nobody "not root"
    return 0
  fi
  chmod 755 "$dir"
  chmod 644 "$dir"/*
  chmod 755 "$work"
  fetch as_nobody --as-nobody --no-tty --outcome NONE --states old --tail none
}

# A small disk of its own, filled up before the fetch starts: the status file
# of the last accepted reply stays whole, and no "OK" appears.
full_disk_case() {
  local name=$1 keep_message=$2 dir
  dir="$work/$name"
  mkdir -p "$dir"
  if ! mount -t tmpfs -o size=256k tmpfs "$dir" 2>/dev/null; then
    skip "$name" "mounting a small tmpfs is not allowed here"
    return 0
  fi
  echo "umount -l '$dir'" > "$work/$name.undo"
  printf '%s' "$SETTINGS" > "$dir/BREVANOR.INI"
  printf '%s' "$OLD_STATES" > "$dir/SENSOR.STA"
  [ "$keep_message" = yes ] && printf '%s\r\n' "$OLD_OK_LINE" > "$dir/BREVANOR.MSG"
  start_sim "$name" normal
  dd if=/dev/zero of="$dir/filler" bs=4k 2>/dev/null || true
  fetch "$name" --outcome NONE --states old --tail none
  stop_sim "$name"
  umount -l "$dir"
}
case_full_disk() { full_disk_case full_disk yes; }
case_full_disk_first_fetch() { full_disk_case full_disk_first_fetch no; }

run_cases case_port_name case_missing_device case_missing_settings case_short_settings \
  case_settings_as_lines case_fixed_entries case_read_only case_as_nobody case_full_disk \
  case_full_disk_first_fetch
echo "fault matrix of the station: ok"
