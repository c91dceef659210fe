#!/usr/bin/env bash
# station_mouse.sh with every click held 150 ms, as a slow hand holds the button.
export HAND=held
. "$SRC_DIR/tests/e2e/station_mouse.sh"
