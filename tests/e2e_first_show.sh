#!/usr/bin/env bash
# End to end under Xvfb with openbox: the game window (after the hand-over), the instructions and
# Suggestion Cards windows are mapped at their centred place (outer size, frame included) every
# time they show, and never move or change size while shown. Read from the window system itself
# (tests/xwatch follows the frames' map and configure events), so a busy machine changes nothing.
set -u
velmora=$1
xwatch=$2/tests/xwatch
command -v xdotool >/dev/null || exit 77
[ -x "$xwatch" ] || exit 77
source "$(dirname "$0")/support/xdisplay.sh"
start_display openbox

start_watch

cd "$work"
XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
app=$!
pids+=($app)

press() { # window, keys...
    local w=$1
    shift
    xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
    xdotool key "$@"
}

game=$(window 'Velmora Version 2.0') || fail "the game window did not show"
press "$game" alt+h i
instr=$(window Instructions) || fail "Help > Instructions did not show the instructions window"
press "$instr" alt+c
gone Instructions || fail "Alt+C did not close the instructions window"

press "$game" alt s
sug=$(window 'Suggestion Cards') || fail "Suggestion Cards did not show its window"
press "$sug" alt+b
gone 'Suggestion Cards' || fail "Back did not close Suggestion Cards"
game=$(window 'Velmora Version 2.0') || fail "Back did not show the game window again"
press "$game" alt+x
ended "$app" || fail "the program did not end after Alt+X"
wait "$app"
status=$?
[ "$status" = 0 ] || fail "exit status $status"

end_watch

# Every map of a framed window: centred on 1280 x 1024 by its outer size; no change while shown.
report=$(awk '
    function centred(screen, size) { return int((screen - size) / 2 + 0.5) }
    function name(from) { t = $from; for (i = from + 1; i <= NF; i++) t = t " " $i; return t }
    $2 == "map" {
        title = name(7)
        if (title == "Velmora Version 2.0" || title == "Instructions" || title == "Suggestion Cards") {
            seen[title] = 1
            if ($3 != centred(1280, $5) || $4 != centred(1024, $6))
                printf "%s mapped at %d,%d (%dx%d), not centred at %d,%d\n", title, $3, $4, $5, $6, centred(1280, $5), centred(1024, $6)
        }
    }
    $2 == "configure" { printf "%s moved or resized while shown: %d,%d (%dx%d)\n", name(7), $3, $4, $5, $6 }
    END {
        for (t in seen) n++
        if (n != 3) print "only " n " of the three framed windows were seen mapped"
    }' "$work/watch.log")
[ -z "$report" ] || fail "$report"
cat "$work/watch.log"
echo "ok"
