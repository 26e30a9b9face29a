# Sourced by the end-to-end scripts: a work directory and a private X server on a free display,
# both gone when the script ends, together with every process whose id is added to pids.
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }

# Starts Xvfb on the first free display from :90 and points DISPLAY at it. Scripts may run side
# by side: a server that finds its display taken exits, and the next number is tried; Xvfb
# writes the number to its display fd only once it is ready on it.
start_display() {
    local n pid
    for n in $(seq 90 140); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
        rm -f "$work/display"
        Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 100); do
            [ -s "$work/display" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        if [ -s "$work/display" ]; then
            pids+=("$pid")
            export DISPLAY=:$n
            return
        fi
        kill "$pid" 2>/dev/null
    done
    fail "no free display for Xvfb"
}
