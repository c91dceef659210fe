# Sourced by the *_files.sh tests: what an unlucky or hostile station
# directory holds under a station file's name, and the limits the programs
# run under there.

# spoil DIR NAME KIND: the entry NAME of DIR becomes
#   fifo       a FIFO: whoever opens it waits for the other end
#   directory  a directory
#   zero       a link to /dev/zero: bytes without end
#   sparse     a file of 8 GB that takes no room
#   lf         its installed file (from data/) with LF alone at the line
#              ends, any END line and what follows it gone, and blank
#              lines after the rest, as an editor on Linux may leave it
spoil() {
  local dir=$1 name=$2 kind=$3
  rm -rf "${dir:?}/$name"
  case $kind in
    fifo) mkfifo "$dir/$name" ;;
    directory) mkdir "$dir/$name" ;;
    zero) ln -s /dev/zero "$dir/$name" ;;
    sparse) truncate -s 8G "$dir/$name" ;;
    lf) { tr -d '\r' < "$SRC_DIR/data/$name" | sed '/^END/,$d'; printf '\n \n\n'; } > "$dir/$name" ;;
    *) echo "spoil: no kind $kind" >&2; return 1 ;;
  esac
}

# still_spoiled DIR NAME KIND: the entry is as spoil left it (the program
# neither replaced nor filled it).
still_spoiled() {
  local path="$1/$2"
  case $3 in
    fifo) [ -p "$path" ] ;;
    directory) [ -d "$path" ] && [ -z "$(ls -A "$path")" ] ;;
    zero) [ "$(readlink "$path")" = /dev/zero ] ;;
    sparse) [ "$(stat -c %s "$path")" = 8589934592 ] && [ "$(stat -c %b "$path")" = 0 ] ;;
    *) return 0 ;;
  esac
}

# The memory a program may take: its address space (ulimit -v) in the plain
# build; in the sanitized one, whose shadow memory needs terabytes of address
# space, its resident size, which the sanitizer's runtime watches.
MEMORY_LIMIT_MB=${MEMORY_LIMIT_MB:-512}
if [ "${SANITIZED:-0}" = 1 ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$MEMORY_LIMIT_MB"
fi
limit_memory() {
  [ "${SANITIZED:-0}" = 1 ] || ulimit -v $((MEMORY_LIMIT_MB * 1024))
}

# limited SECONDS COMMAND...: the command under the memory limit, ended
# (status 124) when it takes longer than SECONDS.
limited() {
  local seconds=$1
  shift
  (limit_memory && exec timeout -k 2 "$seconds" "$@")
}
