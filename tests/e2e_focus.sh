#!/usr/bin/env bash
# End to end under Xvfb with openbox: keyboard focus, the menu bar's keyboard mode and windows
# destroyed from outside, on the real program driven with xdotool. First tst_focus's X11
# functions; then, in one run, About and back twice with Shuffle Cards focused, and Space
# shuffles (the program goes on); Alt then S four times, each time back with Alt+B; Suggestion
# Cards destroyed with xdotool windowclose, which brings the game window back; Tab to Exit, About
# and back, and Space ends the program. A second run ends when its game window is destroyed.
set -u
velmora=$1
tst=$2/tests/tst_focus
xwatch=$2/tests/xwatch
command -v xdotool >/dev/null && [ -x "$tst" ] && [ -x "$xwatch" ] || exit 77
source "$(dirname "$0")/support/xdisplay.sh"
source "$(dirname "$0")/game_driver.sh"
start_display openbox

XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb "$tst" hiddenWindowTakesNoLateFocusX11 destroyedWindowGoesAsByCloseBoxX11 \
    >"$work/out.log" 2>&1 || fail "tst_focus on X11"

limit=30 # seconds for anything the program does in answer to a key; a quiet run takes well under 1

# Runs the command until it succeeds, for at most `limit` seconds.
wait_until() {
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
wait_active() { wait_until is_active "$1"; }

is_hidden() { ! xdotool search --all --onlyvisible --pid "$app" --name "$1" >/dev/null 2>&1; }
wait_hidden() { wait_until is_hidden "$1"; }

# The menu's popup open: one more visible window of the program than `before`.
more_windows() { (($(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null | wc -l) > $1)); }
wait_popup() { wait_until more_windows "$1"; }

has_ended() { ! kill -0 "$app" 2>/dev/null; }
# The program's exit status once it has ended, 124 if it is still running.
wait_end() {
    wait_until has_ended || return 124
    wait "$app"
}

start_game() {
    cd "$work"
    XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
    app=$!
    pids+=($app)
    game=$(x_wait_window '^Velmora Version 2.0$' "$limit" "$app") || fail "the game window did not show"
    wait_active "$game" || fail "the game window did not become active"
}

back_to_game() { # what
    x_wait_window '^Velmora Version 2.0$' "$limit" "$app" >/dev/null || fail "$1: the game window did not come back"
    wait_active "$game" || fail "$1: the game window did not become active"
}

# Help > About by the keys given (alt+h a, or alt h a), then Close with Alt+C.
about_and_back() {
    local shown
    shown=$(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null | wc -l)
    xdotool key $1
    wait_popup "$shown" || fail "the Help menu did not open"
    xdotool key a
    about=$(x_wait_window '^Form1$' "$limit" "$app") || fail "About did not open"
    wait_active "$about" || fail "About did not become active"
    xdotool key alt+c
    back_to_game "About"
}

start_game
about_and_back alt+h
about_and_back "alt h"
# Shuffle Cards still has the focus: Space shuffles, and the card pile then turns up a card.
xdotool key space
menu=$(game_menu_height "$game")
read -r _ blank < <(python3 "$GAME_DRIVER_DIR/card_probe.py" "$game" "$menu")
game_click "$game" 165 180
deadline=$((SECONDS + limit))
while ((SECONDS < deadline)); do
    kill -0 "$app" 2>/dev/null || fail "Space after About ended the program: the focus had moved to Exit"
    read -r _ text < <(python3 "$GAME_DRIVER_DIR/card_probe.py" "$game" "$menu")
    [ "$text" != "$blank" ] && break
    sleep 0.1
done
[ "$text" != "$blank" ] || fail "no card turned up: Space did not press Shuffle Cards"
echo "About twice, then Space: Shuffle Cards pressed"

for round in 1 2 3 4; do
    xdotool key alt s
    sug=$(x_wait_window '^Suggestion Cards$' "$limit" "$app") || fail "Alt, then S, round $round: Suggestion Cards did not open"
    wait_active "$sug" || fail "round $round: Suggestion Cards did not become active"
    xdotool key alt+b
    wait_hidden '^Suggestion Cards$' || fail "round $round: Alt+B did not close Suggestion Cards"
    back_to_game "round $round"
done
echo "Alt, then S: four times of four"

xdotool key alt s
sug=$(x_wait_window '^Suggestion Cards$' "$limit" "$app") || fail "Suggestion Cards did not open"
xdotool windowclose "$sug"
back_to_game "Suggestion Cards destroyed"
kill -0 "$app" 2>/dev/null || fail "the program ended when Suggestion Cards was destroyed"
echo "Suggestion Cards destroyed: back to the game window"

xdotool key Tab
about_and_back alt+h
xdotool key space
wait_end
status=$?
[ "$status" = 124 ] && fail "Space after Tab and About did not end the program: Exit had lost the focus"
[ "$status" = 0 ] || fail "exit status $status after Space on Exit"
echo "Tab, About, then Space: Exit pressed, status 0"

start_game
xdotool windowclose "$game"
wait_end
status=$?
[ "$status" = 124 ] && fail "the program went on after its game window was destroyed"
[ "$status" = 0 ] || fail "exit status $status after the game window was destroyed"
echo "game window destroyed: the program ended with status 0"
echo "ok"
