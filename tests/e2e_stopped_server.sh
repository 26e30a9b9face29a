#!/bin/bash
# A sound server that does not answer must never hold up the windows. A private PulseAudio
# server is started and then stopped (SIGSTOP): it still accepts connections but replies to
# nothing. The real program must still hand over from the intro to the game window after about
# six seconds and end promptly on Alt+X; play_sound must give up at its own timeout.
# Usage: e2e_stopped_server.sh <velmora binary> <build dir>

set -u
VELMORA=$(realpath "${1:?velmora binary}") || exit 1
BUILD=$(cd "${2:?build directory}" && pwd) || exit 1
HERE=$(cd "$(dirname "$0")" && pwd)

for tool in pulseaudio pactl Xvfb openbox xdotool timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

. "$HERE/pulse_server.sh"
. "$HERE/x_session.sh"
. "$HERE/game_driver.sh"
WORK=$(mktemp -d)
APP=
cleanup() {
    [ -n "$APP" ] && kill "$APP" 2>/dev/null
    x_stop
    pulse_stop
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$WORK/out.log" ] && tail -n 20 "$WORK/out.log"
    exit 1
}
ms() { echo $(($(date +%s%N) / 1000000)); }
# A late hand-over is noted and the rest still measured.
late=()

pulse_start "$WORK" || fail "the sound server did not start"
"$BUILD/tools/make_time_wav" "$WORK/time.wav" || fail "make_time_wav failed"
x_start "$WORK" || fail "Xvfb did not start"
kill -STOP "$PULSE_PID"

# ---- the game --------------------------------------------------------------------------------------

t0=$(ms)
(cd "$WORK" && exec "$VELMORA" >"$WORK/out.log" 2>&1) &
APP=$!
x_wait_window '^Intro$' 5 "$APP" >/dev/null || fail "the intro did not show"
echo "intro after $(($(ms) - t0)) ms"
# Waited for well past the limit, so that a late hand-over is measured, not only refused.
game=$(x_wait_window '^Velmora Version 2.0$' 40 "$APP") || fail "the game window did not show in 40 s"
took=$(($(ms) - t0))
echo "game window after $took ms"
((took >= 5000 && took <= 8000)) || late+=("hand-over after $took ms, expected about 6000")

xdotool windowactivate --sync "$game" 2>/dev/null || xdotool windowfocus --sync "$game"
sleep 0.3
game_alt_x "$game" "$APP" || fail "the program did not end within 5 s of Alt+X"
wait "$APP"
status=$?
APP=
echo "ended ${GAME_EXIT_MS} ms after Alt+X"
[ "$status" = 0 ] || fail "exit status $status after Alt+X"
grep -E 'Assertion|AddressSanitizer|runtime error:' "$WORK/out.log" && fail "the program reported an error"

# ---- play_sound --------------------------------------------------------------------------------------

t0=$(ms)
# Its timeout comes before the player's own 2 s limit on starting a sound.
(cd "$WORK" && timeout -k 2 12 "$BUILD/tools/play_sound" time.wav 1500 >"$WORK/play.log" 2>&1)
status=$?
took=$(($(ms) - t0))
echo "play_sound returned $status after $took ms"
[ "$status" = 2 ] || late+=("play_sound exited with $status, expected 2 (timed out)")
((took <= 4000)) || late+=("play_sound took $took ms to give up after its 2000 ms")

((${#late[@]} == 0)) || fail "$(IFS=';'; echo "${late[*]}")"

echo "PASS: the stopped sound server held nothing up"
