#!/usr/bin/env bash
# The heart icon, as the window system sees it (_NET_WM_ICON, read by tests/xwatch at each map):
# the game, instructions and Suggestion Cards windows carry it; the borderless intro and About
# windows carry none. No window manager runs, as some set an icon of their own on windows that
# have none.
set -u
velmora=$1
xwatch=$2/tests/xwatch
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77
[ -x "$xwatch" ] || exit 77

source "$(dirname "$0")/support/xdisplay.sh"
start_display
start_watch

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

game=$(window 'Velmora Version 2.0') || fail "the game window did not show"

instr=$(open_with "$game" Instructions alt+h i) || fail "Help > Instructions did not open"
xdotool windowfocus --sync "$instr" 2>/dev/null
xdotool key alt+c
gone Instructions || fail "Alt+C did not close the instructions window"

about=$(open_with "$game" Form1 alt+h a) || fail "Help > About did not open"
game=$(open_with "$about" 'Velmora Version 2.0' alt+c) || fail "Close on About did not bring the game back"
gone Form1 || fail "Close did not close About"

sug=$(open_with "$game" 'Suggestion Cards' alt s) || fail "Suggestion Cards did not open"
game=$(open_with "$sug" 'Velmora Version 2.0' alt+b) || fail "Back did not bring the game back"
gone 'Suggestion Cards' || fail "Back did not close Suggestion Cards"

xdotool windowfocus --sync "$game" 2>/dev/null
xdotool key alt+x
ended "$app" || fail "the program did not end after Alt+X"
wait "$app" || fail "exit status $?"
end_watch

# Every time each window is shown; "Form1" is the About window.
report=$(awk '
    BEGIN { want["Intro"] = "no"; want["Velmora Version 2.0"] = "yes"; want["Instructions"] = "yes"
            want["Form1"] = "no"; want["Suggestion Cards"] = "yes" }
    $2 == "icon" {
        title = $4; for (i = 5; i <= NF; i++) title = title " " $i
        if (!(title in want)) next
        seen[title] = 1
        heart = ("," $3 ",") ~ /,32x32,/ ? "yes" : "no"
        if (want[title] == "yes" && heart == "no") printf "\"%s\" carries no heart: %s\n", title, $3
        if (want[title] == "no" && $3 != "none") printf "\"%s\" carries an icon: %s\n", title, $3
    }
    END { for (t in want) if (!(t in seen)) printf "\"%s\" was not seen shown\n", t }' "$work/watch.log")
[ -z "$report" ] || fail "$report"
grep ' icon ' "$work/watch.log" | cut -d' ' -f3-
echo ok
