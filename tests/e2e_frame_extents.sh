#!/usr/bin/env bash
# Runs tst_frameextents on X11: with openbox, which answers the frame request before a window is
# mapped (and, told it cannot, frames the window first), and with no window manager but a root
# window that claims the request. One process each: what a process learns of the frame stays.
set -u
tst=$2/tests/tst_frameextents
xwatch=$2/tests/xwatch
[ -x "$tst" ] && [ -x "$xwatch" ] || exit 77
source "$(dirname "$0")/support/xdisplay.sh"

run() { # window manager, test function
    XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb VELMORA_TEST_WM=$1 "$tst" "$2" || exit 1
}
start_display openbox
run answering firstPositionIsCentredOnTheFrame
run answering unaskedFrameIsCorrectedAfterTheFirstShow
start_display
run silent silentWindowManagerCostsOneBoundedWait
