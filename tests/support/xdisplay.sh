# Sourced by the end-to-end scripts that run one program on their own display: a work directory
# and a private X server (see x_session.sh), both gone when the script ends, together with every
# process whose id is added to pids. The waits below wait for the thing itself; their limit only
# tells a hang from a busy machine, so it is far above what a quiet run takes.
command -v Xvfb >/dev/null || exit 77
. "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
WAIT_LIMIT=120

fail() {
    echo "FAIL: $*"
    [ -e "$work/watch.log" ] && { echo "--- watch"; cat "$work/watch.log"; }
    [ -e "$work/out.log" ] && { echo "--- program"; cat "$work/out.log"; }
    exit 1
}

# start_display [openbox]: a new display, exported as DISPLAY, bare or with openbox.
start_display() {
    if [ "${1:-}" = openbox ]; then
        command -v openbox >/dev/null || exit 77
    fi
    x_start "$work" "${1:-none}" || fail "the X display${1:+ or $1} did not start"
    pids+=("${X_PIDS[@]}")
    X_PIDS=()
}

# wait_for COMMAND...: runs COMMAND until it succeeds; 1 if it has not within WAIT_LIMIT seconds.
wait_for() {
    local end=$((SECONDS + WAIT_LIMIT))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.05
    done
}

# window TITLE: prints the id of the visible window titled exactly TITLE once it shows.
window() { x_wait_window "^$1\$" "$WAIT_LIMIT"; }

# gone TITLE: returns once no window titled TITLE is visible.
no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
gone() { wait_for no_window "$1"; }

# ended PID: returns once the process has ended; its status is then left for `wait PID`.
not_running() { ! kill -0 "$1" 2>/dev/null; }
ended() { wait_for not_running "$1"; }

# start_watch: runs tests/xwatch ($xwatch) on the display, its lines in $work/watch.log; returns
# once it listens. end_watch, once the program has ended: returns when the watcher has seen every
# window go, so the log is complete.
start_watch() {
    mkfifo "$work/watch.ctl"
    "$xwatch" <"$work/watch.ctl" >"$work/watch.log" 2>&1 &
    watcher=$!
    pids+=($watcher)
    exec {watch_ctl}>"$work/watch.ctl"
    wait_for watching || fail "the watcher did not start"
}
watching() { grep -q ' ready$' "$work/watch.log"; }
end_watch() {
    exec {watch_ctl}>&-
    wait "$watcher" || fail "the watcher did not see every window go"
}
