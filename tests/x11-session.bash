# Sourced by the end-to-end scripts: a private Xvfb display (black root, 1280 x 1024), with or
# without openbox, torn down with everything the script started when it exits.
command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null || exit 77

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT

# start_x [openbox]: a new display, exported as DISPLAY; with openbox, once it frames windows.
# The scripts set $xwatch to the build's tests/xwatch.
start_x() {
    # Xvfb picks a free display number itself, so parallel tests never collide.
    local fifo=$work/displayfd.$RANDOM n=""
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 10 n <"$fifo"
    [ -n "$n" ] || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=:$n
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    if [ "${1:-}" = openbox ]; then
        command -v openbox >/dev/null || exit 77
        openbox >/dev/null 2>&1 &
        pids+=($!)
        "$xwatch" --wm-ready || { echo "openbox did not start"; exit 1; }
    fi
}
