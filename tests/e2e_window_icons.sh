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

window() { # title; waits up to 10 s for it to show
    local w=""
    for _ in $(seq 100); do w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.1; done
    [ -n "$w" ] || fail "the window \"$1\" did not show"
    echo "$w"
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

keys() { # window, keys...
    local w=$1
    shift
    xdotool windowfocus --sync "$w" 2>/dev/null
    for k in "$@"; do xdotool key "$k"; sleep 0.3; done
}

expect_icon Intro "$(window Intro)" no
game=$(window 'Velmora Version 2.0')
expect_icon "Velmora Version 2.0" "$game" yes

keys "$game" alt+h i
instr=$(window Instructions)
expect_icon Instructions "$instr" yes
keys "$instr" alt+c

keys "$game" alt+h a
about=$(window Form1)
expect_icon "Form1 (About)" "$about" no
keys "$about" alt+c

game=$(window 'Velmora Version 2.0')
keys "$game" alt s
sug=$(window 'Suggestion Cards')
expect_icon "Suggestion Cards" "$sug" yes
keys "$sug" alt+b

game=$(window 'Velmora Version 2.0')
keys "$game" alt+x
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after Alt+X"
wait "$app" || fail "exit status $?"
echo ok
