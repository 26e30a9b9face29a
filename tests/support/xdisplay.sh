# Sourced by the end-to-end scripts that run one program on their own display: a work directory
# and a private X server (see x_session.sh), both gone when the script ends, together with every
# process whose id is added to pids.
command -v Xvfb >/dev/null || exit 77
. "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }

# start_display [openbox]: a new display, exported as DISPLAY, bare or with openbox.
start_display() {
    if [ "${1:-}" = openbox ]; then
        command -v openbox >/dev/null || exit 77
    fi
    x_start "$work" "${1:-none}" || fail "the X display${1:+ or $1} did not start"
    pids+=("${X_PIDS[@]}")
    X_PIDS=()
}
