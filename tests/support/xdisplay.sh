# Sourced by the end-to-end scripts: a work directory and a private X server (black root,
# 1280 x 1024) on a free display, optionally with openbox, all gone when the script ends,
# together with every process whose id is added to pids.
command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null || exit 77

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }

# start_display [openbox]: a new display, exported as DISPLAY; with openbox, once it frames
# windows (scripts that set $xwatch to the build's tests/xwatch wait for that exactly).
start_display() {
    # Xvfb picks a free display number itself and writes it once it is ready, so scripts
    # running side by side never collide.
    local fifo=$work/displayfd.$RANDOM n=""
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 10 n <"$fifo"
    [ -n "$n" ] || fail "Xvfb did not start"
    export DISPLAY=:$n
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    if [ "${1:-}" = openbox ]; then
        command -v openbox >/dev/null || exit 77
        openbox >/dev/null 2>&1 &
        pids+=($!)
        if [ -n "${xwatch:-}" ]; then
            "$xwatch" --wm-ready || fail "openbox did not start"
        else
            sleep 0.5
        fi
    fi
}
