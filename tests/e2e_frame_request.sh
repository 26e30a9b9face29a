#!/usr/bin/env bash
# Runs tst_frameextents on X11 for the frame request itself: one request per run with openbox,
# and, on the second screen of a two-screen display, the request on that screen's root. One
# process each: what a process learns of the frame stays.
set -u
tst=$2/tests/tst_frameextents
xwatch=$2/tests/xwatch
[ -x "$tst" ] && [ -x "$xwatch" ] || exit 77
source "$(dirname "$0")/support/xdisplay.sh"
command -v openbox >/dev/null || exit 77

run() { # test function
    XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb VELMORA_TEST_WM=answering "$tst" "$1" || exit 1
}
start_display openbox
run askedOncePerRun

# Two screens; the program and openbox on the second.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -screen 1 1024x768x24 -br -nolisten tcp 3>"$work/display2" \
    >/dev/null 2>&1 &
pids+=($!)
# Generous limits: only an X server or window manager that never comes up runs into them.
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
    [ -s "$work/display2" ] && break
    sleep 0.05
done
[ -s "$work/display2" ] || fail "the two-screen X display did not start"
export DISPLAY=:$(head -n 1 "$work/display2").1
openbox >/dev/null 2>&1 &
pids+=($!)
# xprop -root reads the default screen's root: the second one here.
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS && break
    sleep 0.05
done
xprop -root _NET_SUPPORTED | grep -q _NET_REQUEST_FRAME_EXTENTS || fail "openbox did not come up on the second screen"
run askedOnTheWindowsOwnScreen
