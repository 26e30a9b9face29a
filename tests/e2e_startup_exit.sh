#!/usr/bin/env bash
# End to end: the real program under Xvfb with a window manager. The intro picture shows, the
# game window takes over after about six seconds, and Alt+X ends the program with status 0.
# The windows' maps and unmaps come from tests/xwatch, so a window shown only briefly on a busy
# machine is seen all the same.
set -u
velmora=$1
xwatch=$2/tests/xwatch
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77
[ -x "$xwatch" ] || exit 77

source "$(dirname "$0")/support/xdisplay.sh"
start_display openbox
start_watch

cd "$work"
spawned=$EPOCHREALTIME
XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
app=$!
pids+=($app)

game=$(window 'Velmora Version 2.0') || fail "the game window did not show"
xdotool windowactivate --sync "$game" 2>/dev/null || xdotool windowfocus --sync "$game"
xdotool key alt+x
ended "$app" || fail "the program did not end after Alt+X"
wait "$app"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
end_watch

# The six seconds start at the intro's load, after the spawn and before the intro is mapped: so
# the spawn bounds them from below and the intro's map from above, neither hurt by a slow start.
# The upper bound only catches a hand-over that does not come; its exact time is for the unit
# tests on the virtual clock.
report=$(awk -v spawned="$spawned" '
    $2 == "map" && $7 == "Intro" && !intro { intro = $1; size = $5 "x" $6 }
    $2 == "map" && $7 " " $8 " " $9 == "Velmora Version 2.0" && !game { game = $1 }
    $2 == "unmap" && $3 == "Intro" && !introGone { introGone = $1 }
    END {
        if (!intro) { print "the intro window did not show"; exit }
        if (size != "501x400") print "intro is " size ", expected 501x400"
        if (!game) { print "the game window was not mapped"; exit }
        if (game < intro) print "the game window showed before the intro"
        if (!introGone) print "the intro window stayed"
        printf "game window %.2fs after the spawn, %.2fs after the intro showed\n", game - spawned, game - intro >"/dev/stderr"
        if (game - spawned <= 5.0) printf "hand-over %.2fs after the spawn, expected about 6s\n", game - spawned
        if (game - intro >= 30.0) printf "hand-over %.2fs after the intro showed, expected about 6s\n", game - intro
    }' "$work/watch.log")
[ -z "$report" ] || fail "$report"
echo "ok"
