#!/usr/bin/env bash
# End to end: the real program under Xvfb with a window manager. The intro picture shows, the
# game window takes over after about six seconds, and Alt+X ends the program with status 0.
set -u
velmora=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77

source "$(dirname "$0")/support/xdisplay.sh"
start_display openbox

cd "$work"
spawned=$EPOCHREALTIME
XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
app=$!
pids+=($app)

intro=$(window Intro) || fail "the intro window did not show"
intro_seen=$EPOCHREALTIME
read -r iw ih < <(xdotool getwindowgeometry "$intro" | awk '/Geometry/ {split($2,a,"x"); print a[1], a[2]}')
[ "$iw" = 501 ] && [ "$ih" = 400 ] || fail "intro is ${iw}x${ih}, expected 501x400"

game=$(window 'Velmora Version 2.0') || fail "the game window did not show"
game_seen=$EPOCHREALTIME
# The six seconds start at the intro's load, after the spawn and before the intro shows: so the
# spawn bounds them from below and the intro's showing from above, neither hurt by a slow start.
# The upper bound only catches a hand-over that does not come; its exact time is for the unit
# tests on the virtual clock.
since_spawn=$(echo "$game_seen - $spawned" | bc)
since_intro=$(echo "$game_seen - $intro_seen" | bc)
echo "game window ${since_spawn}s after the spawn, ${since_intro}s after the intro showed"
awk -v t="$since_spawn" 'BEGIN { exit !(t > 5.0) }' || fail "hand-over ${since_spawn}s after the spawn, expected about 6s"
awk -v t="$since_intro" 'BEGIN { exit !(t < 30.0) }' || fail "hand-over ${since_intro}s after the intro showed, expected about 6s"
gone Intro || fail "the intro window is still there"

xdotool windowactivate --sync "$game" 2>/dev/null || xdotool windowfocus --sync "$game"
xdotool key alt+x
ended "$app" || fail "the program did not end after Alt+X"
wait "$app"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "ok"
