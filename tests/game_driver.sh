# Sourced by the end-to-end tests and the benchmark: drives the real game window from outside
# with xdotool, at the places of its controls in the layout (client-area pixels), and watches
# the sound server for its chime. DISPLAY and PULSE_SERVER come from the environment. Every wait
# is for the thing itself, with a limit that only a hang reaches.
#
#   game_deal_short_timer WINDOW   Shuffle Cards, then the card pile until the 0:30 card is face
#                                  up; 1 if it is not among the ten or the window stops answering
#   game_start_timer WINDOW        press Start Timer
#   game_wait_stream PID SECONDS   wait until process PID plays a stream on the sound server
#   game_alt_x WINDOW PID SECONDS  once WINDOW has the keyboard, press Alt+X and wait up to
#                                  SECONDS for process PID to end; sets GAME_EXIT_MS (from the
#                                  key's sending); 1 if still running

GAME_DRIVER_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A click on the window is seen within milliseconds; this much means it never will be.
GAME_CLICK_LIMIT_S=30

game_now_us() { echo "${EPOCHREALTIME/./}"; }

# The client area is 619 x 391; the menu bar takes the rest of the window's height.
game_menu_height() {
    echo $(($(xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, a, "x"); print a[2] }') - 391))
}

game_click() { # window x y
    xdotool mousemove --window "$1" "$2" $(($3 + $(game_menu_height "$1"))) click 1
}

game_deal_short_timer() {
    local window=$1 menu i card text last t0
    menu=$(game_menu_height "$window")
    probe() { read -r card text < <(python3 "$GAME_DRIVER_DIR/card_probe.py" "$window" "$menu"); }
    # Reads the window until its card text is no longer $1 ("blank": the panel hidden).
    shows_other_than() {
        t0=$(game_now_us)
        while probe; [ "$text" = "$1" ]; do
            (($(game_now_us) - t0 < GAME_CLICK_LIMIT_S * 1000000)) || return 1
            sleep 0.05
        done
    }
    game_click "$window" 50 367 # Shuffle Cards
    # The card panel hidden: the shuffle is on screen, so the next card is the new deal's.
    t0=$(game_now_us)
    while probe; [ "$text" != blank ]; do
        (($(game_now_us) - t0 < GAME_CLICK_LIMIT_S * 1000000)) || return 1
        sleep 0.05
    done
    # The ten cards of a deal are all different, the 0:30 card among them.
    last=blank
    for ((i = 0; i < 10; i++)); do
        game_click "$window" 165 180 # the card pile
        shows_other_than "$last" || return 1
        [ "$card" = 0:30 ] && return 0
        last=$text
    done
    return 1
}

game_start_timer() {
    game_click "$1" 348 368
}

game_wait_stream() {
    local pid=$1 t0
    t0=$(game_now_us)
    while (($(game_now_us) - t0 < $2 * 1000000)); do
        kill -0 "$pid" 2>/dev/null || return 1
        pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$pid\"" && return 0
        sleep 0.05
    done
    return 1
}

game_alt_x() {
    local window=$1 pid=$2 t0
    # The window manager may name a window active before the program has taken the focus, and
    # a key that comes first is lost; once the focus is there, its FocusIn comes before the key.
    t0=$(game_now_us)
    until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; do
        (($(game_now_us) - t0 < GAME_CLICK_LIMIT_S * 1000000)) || break
        sleep 0.05
    done
    xdotool key --window "$window" alt+x
    t0=$(game_now_us)
    while kill -0 "$pid" 2>/dev/null && (($(game_now_us) - t0 < $3 * 1000000)); do
        sleep 0.05
    done
    GAME_EXIT_MS=$((($(game_now_us) - t0) / 1000))
    ! kill -0 "$pid" 2>/dev/null
}
