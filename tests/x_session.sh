# Sourced by the end-to-end tests: a private X display (black root, 1280 x 1024), with openbox as
# its window manager unless told otherwise. Xvfb picks the display number itself, so tests
# running side by side never take the same one.
#
#   x_start DIR [openbox|none]          start them, export DISPLAY; 1 if Xvfb or openbox does not
#                                       come up (scripts that set $xwatch to the build's
#                                       tests/xwatch wait until openbox frames windows)
#   x_stop                              end them
#   x_wait_window TITLE SECONDS [PID]   print the id of the visible window titled TITLE (a
#                                       regular expression), of process PID if given; 1 if none

X_PIDS=()

x_start() {
    local dir=$1 wm=${2:-openbox} i
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
    X_PIDS+=($!)
    for ((i = 0; i < 100; i++)); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    [ -s "$dir/display" ] || return 1
    export DISPLAY=:$(head -n 1 "$dir/display")
    [ "$wm" = openbox ] || return 0
    openbox >/dev/null 2>&1 &
    X_PIDS+=($!)
    if [ -n "${xwatch:-}" ]; then
        "$xwatch" --wm-ready
    else
        sleep 0.5
    fi
}

x_stop() {
    local p
    for p in "${X_PIDS[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${X_PIDS[@]}"; do wait "$p" 2>/dev/null; done
    X_PIDS=()
}

x_wait_window() {
    local title=$1 seconds=$2 i w
    local by_pid=()
    [ -n "${3:-}" ] && by_pid=(--pid "$3")
    for ((i = 0; i < seconds * 20; i++)); do
        w=$(xdotool search --all --onlyvisible "${by_pid[@]}" --name "$title" 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.05
    done
    return 1
}
