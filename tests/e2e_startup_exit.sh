#!/usr/bin/env bash
# End to end: the real program under Xvfb with a window manager. The intro picture shows, the
# game window takes over after about six seconds, and Alt+X ends the program with status 0.
set -u
velmora=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77

source "$(dirname "$0")/support/xdisplay.sh"
start_display openbox

cd "$work"
XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
app=$!
pids+=($app)

start=$(date +%s.%N)
intro=""
for _ in $(seq 50); do intro=$(xdotool search --onlyvisible --name '^Intro$' 2>/dev/null | head -1); [ -n "$intro" ] && break; sleep 0.1; done
[ -n "$intro" ] || fail "the intro window did not show"
read -r iw ih < <(xdotool getwindowgeometry "$intro" | awk '/Geometry/ {split($2,a,"x"); print a[1], a[2]}')
[ "$iw" = 501 ] && [ "$ih" = 400 ] || fail "intro is ${iw}x${ih}, expected 501x400"

game=""
for _ in $(seq 150); do game=$(xdotool search --onlyvisible --name '^Velmora Version 2.0$' 2>/dev/null | head -1); [ -n "$game" ] && break; sleep 0.1; done
[ -n "$game" ] || fail "the game window did not show"
took=$(echo "$(date +%s.%N) - $start" | bc)
echo "game window after ${took}s"
awk -v t="$took" 'BEGIN { exit !(t > 5.0 && t < 9.0) }' || fail "hand-over after ${took}s, expected about 6s"
sleep 0.5
xdotool search --onlyvisible --name '^Intro$' >/dev/null 2>&1 && fail "the intro window is still there"

xdotool windowactivate --sync "$game" 2>/dev/null || xdotool windowfocus --sync "$game"
sleep 0.3
xdotool key --window "$game" alt+x
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after Alt+X"
wait "$app"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "ok"
