#!/usr/bin/env bash
# End to end under Xvfb with openbox: the game, instructions and Suggestion Cards windows are
# mapped at their centred place (outer size, frame included) and never move after that; and the
# top of the screen's middle column, sampled through the hand-over, shows the game window's title
# bar in one place only.
set -u
velmora=$1
xwatch=$2/tests/xwatch
command -v xdotool >/dev/null || exit 77
[ -x "$xwatch" ] || exit 77
source "$(dirname "$0")/support/xdisplay.sh"
start_display openbox

"$xwatch" 120 >"$work/watch.log" 2>&1 &
pids+=($!)
sleep 0.2
cd "$work"
XDG_RUNTIME_DIR=$work "$velmora" >"$work/out.log" 2>&1 &
app=$!
pids+=($app)

fail() { echo "FAIL: $*"; echo "--- watch"; cat "$work/watch.log"; echo "--- program"; cat "$work/out.log"; exit 1; }
find_window() { # title, tries
    local id=""
    for _ in $(seq "$2"); do id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1); [ -n "$id" ] && break; sleep 0.1; done
    echo "$id"
}
press() { # window, keys...
    local w=$1; shift
    xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
    sleep 0.2
    for k in "$@"; do xdotool key --window "$w" "$k"; sleep 0.1; done
}

game=$(find_window 'Velmora Version 2.0' 150)
[ -n "$game" ] || fail "the game window did not show"
sleep 1

press "$game" alt+h i
instr=$(find_window Instructions 50)
[ -n "$instr" ] || fail "Help > Instructions did not show the instructions window"
sleep 1
press "$instr" alt+c
sleep 0.5

press "$game" alt s
sug=$(find_window 'Suggestion Cards' 50)
[ -n "$sug" ] || fail "Suggestion Cards did not show its window"
sleep 1
press "$sug" alt+b
game=$(find_window 'Velmora Version 2.0' 50)
[ -n "$game" ] || fail "Back did not show the game window again"
sleep 0.5
press "$game" alt+x
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after Alt+X"
wait "$app"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
sleep 0.3

# Each window's first map: centred on 1280 x 1024 by its outer size, and no move until unmapped.
report=$(awk '
    function centred(screen, size) { return int((screen - size) / 2 + 0.5) }
    $2 == "map" {
        title = $7; for (i = 8; i <= NF; i++) title = title " " $i
        current = title; seen[title]++
        if (seen[title] == 1 && (title == "Velmora Version 2.0" || title == "Instructions" || title == "Suggestion Cards")) {
            checked[title] = 1
            if ($3 != centred(1280, $5) || $4 != centred(1024, $6))
                printf "%s first mapped at %d,%d (%dx%d), not centred at %d,%d\n", title, $3, $4, $5, $6, centred(1280, $5), centred(1024, $6)
        }
    }
    $2 == "move" {
        title = $5; for (i = 6; i <= NF; i++) title = title " " $i
        printf "%s moved after its map to %d,%d\n", title, $3, $4
    }
    END {
        for (t in checked) n++
        if (n != 3) print "only " n " of the three framed windows were seen mapped"
    }' "$work/watch.log")
[ -z "$report" ] || fail "$report"

# The hand-over, pixel by pixel: from just before the game window's map (the sampling may see the
# frame before the watcher reads the event) to a second after it, the middle column lights up
# from the intro's top or from one other row only, the top of the game window's title bar.
read -r introy < <(awk '$2 == "map" && $7 == "Intro" { print $4; exit }' "$work/watch.log")
read -r mapt mapy < <(awk '$2 == "map" && $7 == "Velmora" && $8 == "Version" { print $1, $4; exit }' "$work/watch.log")
rows=$(awk -v t="$mapt" -v intro="$introy" '$2 == "top" && $1 >= t - 0.1 && $1 < t + 1.0 && $3 != intro { print $3 }' \
    "$work/watch.log" | sort -un | tr '\n' ' ')
echo "hand-over: game frame mapped at y=$mapy; title bar rows seen: $rows"
[ "$rows" = "$mapy " ] || fail "the title bar was seen at rows $rows during the hand-over, expected $mapy only"
echo "ok"
