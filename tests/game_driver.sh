# Sourced by the end-to-end tests and the benchmark: drives the real game window from outside
# with xdotool, at the places of its controls in the layout (client-area pixels), and watches
# the sound server for its chime. DISPLAY and PULSE_SERVER come from the environment.
#
#   game_deal_short_timer WINDOW   Shuffle Cards, then the card pile until the 0:30 card is face
#                                  up; 1 if it never comes
#   game_start_timer WINDOW        press Start Timer
#   game_wait_stream PID SECONDS   wait until process PID plays a stream on the sound server
#   game_alt_x WINDOW PID          press Alt+X and wait up to 5 s for process PID to end; sets
#                                  GAME_EXIT_MS (key to end); 1 if it is still running

GAME_DRIVER_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The client area is 619 x 391; the menu bar takes the rest of the window's height.
game_menu_height() {
    echo $(($(xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, a, "x"); print a[2] }') - 391))
}

game_click() { # window x y
    xdotool mousemove --window "$1" "$2" $(($3 + $(game_menu_height "$1"))) click 1
}

game_deal_short_timer() {
    local window=$1 menu shuffle i j card text last
    menu=$(game_menu_height "$window")
    probe() { read -r card text < <(python3 "$GAME_DRIVER_DIR/card_probe.py" "$window" "$menu"); }
    for ((shuffle = 0; shuffle < 3; shuffle++)); do
        game_click "$window" 50 367 # Shuffle Cards
        sleep 0.2
        probe
        for ((i = 0; i < 10; i++)); do
            last=$text
            game_click "$window" 165 180 # the card pile
            # Read again until the new card is on screen (slow under load).
            for ((j = 0; j < 30; j++)); do
                sleep 0.1
                probe
                [ "$text" != "$last" ] && break
            done
            [ "$card" = 0:30 ] && return 0
        done
    done
    return 1
}

game_start_timer() {
    game_click "$1" 348 368
}

game_wait_stream() {
    local pid=$1 i
    for ((i = 0; i < $2 * 20; i++)); do
        kill -0 "$pid" 2>/dev/null || return 1
        pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$pid\"" && return 0
        sleep 0.05
    done
    return 1
}

game_alt_x() {
    local window=$1 pid=$2 t0 i
    t0=$(date +%s%N)
    xdotool key --window "$window" alt+x
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    GAME_EXIT_MS=$((($(date +%s%N) - t0) / 1000000))
    ! kill -0 "$pid" 2>/dev/null
}
