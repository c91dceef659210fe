#!/usr/bin/env bash
# menu_freeway.sh with every click held 150 ms, as a slow hand holds the button.
export HAND=held
. "$SRC_DIR/tests/e2e/menu_freeway.sh"
