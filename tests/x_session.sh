# Sourced by the end-to-end tests: a private X display (black root, 1280 x 1024), with openbox as
# its window manager unless told otherwise. Xvfb picks the display number itself, so tests
# running side by side never take the same one.
#
#   x_start DIR [openbox|none]          start them, export DISPLAY, and wait until openbox frames
#                                       windows (with $xwatch set to the build's tests/xwatch,
#                                       until it answers a frame request); 1 if Xvfb or openbox
#                                       does not come up
#   x_stop                              end them
#   x_wait_window TITLE SECONDS [PID]   print the id of the visible window titled TITLE (a
#                                       regular expression), of process PID if given; 1 if none
#                                       shows within SECONDS
#
# The limits are for telling a hang from a busy machine: far above what a quiet run takes.

X_PIDS=()
X_START_LIMIT=60

x_start() {
    local dir=$1 wm=${2:-openbox} end=$((SECONDS + X_START_LIMIT)) xvfb
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
    xvfb=$!
    X_PIDS+=($xvfb)
    until [ -s "$dir/display" ]; do
        ((SECONDS < end)) && kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.05
    done
    export DISPLAY=:$(head -n 1 "$dir/display")
    [ "$wm" = openbox ] || return 0
    openbox >/dev/null 2>&1 &
    X_PIDS+=($!)
    if [ -n "${xwatch:-}" ]; then
        "$xwatch" --wm-ready
    else
        # openbox names itself on the root once it holds the screen; windows mapped from then on
        # are framed.
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
            ((SECONDS < end)) || return 1
            sleep 0.05
        done
    fi
}

x_stop() {
    local p
    for p in "${X_PIDS[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${X_PIDS[@]}"; do wait "$p" 2>/dev/null; done
    X_PIDS=()
}

x_wait_window() {
    local title=$1 end=$((SECONDS + $2)) w
    local by_pid=()
    [ -n "${3:-}" ] && by_pid=(--pid "$3")
    while :; do
        w=$(xdotool search --all --onlyvisible "${by_pid[@]}" --name "$title" 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        ((SECONDS < end)) || return 1
        sleep 0.05
    done
}
