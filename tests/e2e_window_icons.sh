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

# Prints the id of the window with this title once it shows; waits up to `tenths` tenths of a
# second (default 100).
window() {
    local w="" tenths=${2:-100}
    for _ in $(seq "$tenths"); do w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.1; done
    [ -n "$w" ] && echo "$w"
}

# Focuses a window and types keys into it until the window titled `want` shows; a key lost on a
# busy machine (a menu not open yet) is typed again after Esc.
open_with() { # window, want, keys...
    local from=$1 want=$2 w
    shift 2
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$from" 2>/dev/null
        for k in "$@"; do xdotool key "$k"; sleep 0.3; done
        w=$(window "$want" 30) && { echo "$w"; return 0; }
        xdotool key Escape
    done
    return 1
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

about=$(open_with "$game" Form1 alt+h a) || fail "Help > About did not open"
expect_icon "Form1 (About)" "$about" no
game=$(open_with "$about" 'Velmora Version 2.0' alt+c) || fail "Close on About did not bring the game back"

sug=$(open_with "$game" 'Suggestion Cards' alt s) || fail "Suggestion Cards did not open"
expect_icon "Suggestion Cards" "$sug" yes
game=$(open_with "$sug" 'Velmora Version 2.0' alt+b) || fail "Back did not bring the game back"

xdotool windowfocus --sync "$game" 2>/dev/null
xdotool key alt+x
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after Alt+X"
wait "$app" || fail "exit status $?"
echo ok
