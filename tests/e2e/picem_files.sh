#!/usr/bin/env bash
# picem in a station directory whose picture is something else than a
# picture file: each refused at once with its message, under a memory and a
# time limit, and left as it was; a picture under another spelling of its
# name is shown.
set -euo pipefail
. "$SRC_DIR/tests/e2e/unlucky_files.bash"
PICEM="$BIN_DIR/tools/picem/picem"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export PELORIX_BACKEND=memory

# KIND|what picem says about brevanor.pcx
cases=(
  "fifo|not a plain file"
  "directory|not a plain file"
  "zero|not a plain file"
  "sparse|far larger than a file of its kind"
)
for entry in "${cases[@]}"; do
  kind=${entry%%|*} says=${entry#*|}
  station="$work/$kind"
  mkdir "$station"
  spoil "$station" brevanor.pcx "$kind"
  status=0
  (cd "$station" && limited 10 "$PICEM" /s /w:0 brevanor.pcx) 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "$kind: exit status $status, said: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "picem: brevanor.pcx: $says" ] || fail "$kind: said '$(cat "$work/err")'"
  still_spoiled "$station" brevanor.pcx "$kind" || fail "$kind: brevanor.pcx was changed"
  echo "ok   $kind: $says"
done

station="$work/spelling"
mkdir "$station"
cp "$SRC_DIR/data/brevanor.pcx" "$station/BREVANOR.PCX"
(cd "$station" && limited 10 "$PICEM" /s /w:0 brevanor.pcx) 2>"$work/err" ||
  fail "BREVANOR.PCX not shown as brevanor.pcx: $(cat "$work/err")"
echo "ok   another spelling: shown"
echo "picem and its station's files: ok"
