#!/bin/bash
# The soak run of the area map, short: 20 refresh cycles against the modem
# simulator, then the map's memory, descriptors and children as they were
# (memory only without the sanitizers, whose quarantine keeps freed memory).
set -euo pipefail
[ -r /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 ] || { echo "SKIP: libfaketime is not installed"; exit 0; }
BUILD_DIR="$BIN_DIR" SANITIZED="${SANITIZED:-0}" exec "$SRC_DIR/scripts/soak.sh" 20
