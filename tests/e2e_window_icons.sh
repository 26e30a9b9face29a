#!/usr/bin/env bash
# The heart icon, as the window system sees it (_NET_WM_ICON): the game, instructions and
# Suggestion Cards windows carry it; the borderless intro and About windows carry none.
# No window manager runs, as some set an icon of their own on windows that have none.
set -u
velmora=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null || exit 77

source "$(dirname "$0")/support/xdisplay.sh"
start_display

cd "$work"
XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
app=$!
pids+=($app)

# Focuses a window, types keys into it and prints the id of the window titled `want` once it shows.
open_with() { # window, want, keys...
    local from=$1 want=$2
    shift 2
    xdotool windowfocus --sync "$from" 2>/dev/null
    xdotool key "$@"
    window "$want"
}

expect_icon() { # title, window, yes or no
    local icon
    icon=$(xprop -id "$2" _NET_WM_ICON)
    case "$3" in
    yes) grep -q 'Icon (32 x 32)' <<<"$icon" || fail "\"$1\" carries no heart: $(head -c 80 <<<"$icon")" ;;
    no) grep -q 'not found' <<<"$icon" || fail "\"$1\" carries an icon: $(head -c 80 <<<"$icon")" ;;
    esac
    echo "$1: icon $3"
}

intro=$(window Intro) || fail "the intro window did not show"
expect_icon Intro "$intro" no
game=$(window 'Velmora Version 2.0') || fail "the game window did not show"
expect_icon "Velmora Version 2.0" "$game" yes

instr=$(open_with "$game" Instructions alt+h i) || fail "Help > Instructions did not open"
expect_icon Instructions "$instr" yes
xdotool windowfocus --sync "$instr" 2>/dev/null
xdotool key alt+c
gone Instructions || fail "Alt+C did not close the instructions window"

about=$(open_with "$game" Form1 alt+h a) || fail "Help > About did not open"
expect_icon "Form1 (About)" "$about" no
game=$(open_with "$about" 'Velmora Version 2.0' alt+c) || fail "Close on About did not bring the game back"
gone Form1 || fail "Close did not close About"

sug=$(open_with "$game" 'Suggestion Cards' alt s) || fail "Suggestion Cards did not open"
expect_icon "Suggestion Cards" "$sug" yes
game=$(open_with "$sug" 'Velmora Version 2.0' alt+b) || fail "Back did not bring the game back"
gone 'Suggestion Cards' || fail "Back did not close Suggestion Cards"

xdotool windowfocus --sync "$game" 2>/dev/null
xdotool key alt+x
ended "$app" || fail "the program did not end after Alt+X"
wait "$app" || fail "exit status $?"
echo ok
