#!/bin/bash
# A sound server that does not answer must never hold up the windows. A private PulseAudio
# server is started and then stopped (SIGSTOP): it still accepts connections but replies to
# nothing. The real program must still hand over from the intro to the game window after about
# six seconds and end promptly on Alt+X; play_sound must give up at its own timeout.
# A server that holds something up holds it for 30 s (libpulse's own time limit) or for ever;
# a quiet run is late by at most a second (several under the sanitizers on a busy machine), so
# LIMIT seconds late, from the moment that matters, is a hang.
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
now_us() { echo "${EPOCHREALTIME/./}"; }
ms_since() { echo $((($(now_us) - $1) / 1000)); }
LIMIT=20
# A late hand-over is noted and the rest still measured.
late=()

pulse_start "$WORK" || fail "the sound server did not start"
"$BUILD/tools/make_time_wav" "$WORK/time.wav" || fail "make_time_wav failed"
x_start "$WORK" || fail "Xvfb did not start"
kill -STOP "$PULSE_PID"

# ---- the game --------------------------------------------------------------------------------------

# Waited for well past the limits, so that a late window is measured, not only refused.
t0=$(now_us)
(cd "$WORK" && exec "$VELMORA" >"$WORK/out.log" 2>&1) &
APP=$!
x_wait_window '^Intro$' 60 "$APP" >/dev/null || fail "the intro did not show in 60 s"
intro=$(now_us)
took=$(ms_since "$t0")
echo "intro after $took ms"
((took <= LIMIT * 1000)) || late+=("intro after $took ms")
game=$(x_wait_window '^Velmora Version 2.0$' 60 "$APP") || fail "the game window did not show in 60 s"
# At least five seconds from the spawn (before the intro's timer starts), and at most LIMIT s
# past its six seconds from the intro being seen (after it starts).
took=$(ms_since "$t0")
shown=$(ms_since "$intro")
echo "game window after $took ms, $shown ms after the intro was seen"
((took >= 5000 && shown <= 6000 + LIMIT * 1000)) || late+=("hand-over after $took ms, expected about 6000")

# Once the window is active its FocusIn comes before the key: no wait is needed.
xdotool windowactivate --sync "$game" 2>/dev/null || xdotool windowfocus --sync "$game"
game_alt_x "$game" "$APP" "$LIMIT" || fail "the program did not end within $LIMIT s of Alt+X"
wait "$APP"
status=$?
APP=
echo "ended ${GAME_EXIT_MS} ms after Alt+X"
[ "$status" = 0 ] || fail "exit status $status after Alt+X"
grep -E 'Assertion|AddressSanitizer|runtime error:' "$WORK/out.log" && fail "the program reported an error"

# ---- play_sound --------------------------------------------------------------------------------------

# Its timeout fires on time (playSound did not wait on the server) and it is gone soon after
# (its teardown did not either). The timeout comes before the player's own 2 s limit on starting
# a sound. The kill only ends a hang, long past both limits.
TIMEOUT_MS=1500
(cd "$WORK" && timeout -k 2 $((60 + 2 * LIMIT)) "$BUILD/tools/play_sound" time.wav $TIMEOUT_MS >"$WORK/play.log" 2>&1)
status=$?
end=$(now_us)
read -r moment fired < <(awk '/^timed out at/ { print $4, $6; exit }' "$WORK/play.log")
gone=${moment:+$(((end - moment) / 1000))}
echo "play_sound returned $status; its $TIMEOUT_MS ms timeout fired after ${fired:-?} ms, gone ${gone:-?} ms later"
[ "$status" = 2 ] || late+=("play_sound exited with $status, expected 2 (timed out)")
[ -n "$fired" ] && ((fired <= TIMEOUT_MS + LIMIT * 1000)) || late+=("play_sound's $TIMEOUT_MS ms timeout fired after ${fired:-?} ms")
[ -n "$gone" ] && ((gone <= LIMIT * 1000)) || late+=("play_sound was gone ${gone:-?} ms after its timeout fired")

((${#late[@]} == 0)) || fail "$(IFS=';'; echo "${late[*]}")"

echo "PASS: the stopped sound server held nothing up"
