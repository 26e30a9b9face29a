#!/bin/bash
# Exit while "time.wav" plays, against a private PulseAudio server with a null sink.
#
# play_sound is ended by its own timeout (its event loop returns and the player is torn down,
# as the game's Exit does) at moments from before the first sound to well into playback of a
# long file, many times and several at once. Alongside, the real program deals itself the 0:30
# card, lets the countdown run out and is ended with Alt+X while the chime plays. Every run must
# end cleanly: the expected status, no signal, no assertion, no sanitizer report, and gone
# within LIMIT seconds of its moment (the moment play_sound reports its timeout fired, or the
# game's Alt+X). A quiet run is gone about 10 ms after its moment (100 ms under the sanitizers);
# a teardown that lost its wake-up is never gone. How fast they go is measured by bench/run.sh.
#
# Usage: e2e_exit_during_sound.sh <velmora binary> <build dir>
# Environment: VELMORA_EXIT_RUNS play_sound runs (100, about ten seconds, hidden behind the game
# runs; a thousand for a thorough run), VELMORA_EXIT_JOBS of them at a time (4),
# VELMORA_EXIT_GAME_RUNS runs of the game (2; each takes about 40 s, all run side by side).

set -u
VELMORA=$(realpath "${1:?velmora binary}") || exit 1
BUILD=$(cd "${2:?build directory}" && pwd) || exit 1
HERE=$(cd "$(dirname "$0")" && pwd)

for tool in pulseaudio pactl python3 timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

runs=${VELMORA_EXIT_RUNS:-100}
parallel=${VELMORA_EXIT_JOBS:-4}
game_runs=${VELMORA_EXIT_GAME_RUNS:-2}
if ((game_runs > 0)); then
    for tool in Xvfb openbox xdotool; do
        command -v "$tool" >/dev/null && continue
        echo "note: $tool is not installed, the game is not run"
        game_runs=0
    done
fi
# Seconds from its moment within which a run must be gone: tells a hang (for ever) from a slow
# machine (the sanitizer build took 6.5 s to end after Alt+X with every core busy).
LIMIT=30

. "$HERE/pulse_server.sh"
. "$HERE/x_session.sh"
. "$HERE/game_driver.sh"
WORK=$(mktemp -d)
cleanup() {
    local p
    for p in $(jobs -p); do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    pulse_stop
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$WORK/pulse.log" ] && tail -n 30 "$WORK/pulse.log"
    exit 1
}

# What a clean exit never prints.
BAD='Assertion|AddressSanitizer|LeakSanitizer|runtime error:|Segmentation fault|Aborted|terminate called'
now_us() { echo "${EPOCHREALTIME/./}"; }

# The sink plays 44.1 kHz while the long file is 48 kHz stereo: the player has to convert.
pulse_start "$WORK" 44100 2 || fail "the sound server did not start"
"$BUILD/tools/make_time_wav" "$WORK/long.wav" 30 48000 2 || fail "make_time_wav failed"
"$BUILD/tools/make_time_wav" "$WORK/time.wav" || fail "make_time_wav failed"

# Playback really gets under way (how soon is noted: the moments below start before it).
"$BUILD/tools/play_sound" "$WORK/long.wav" 60000 >/dev/null 2>&1 &
probe=$!
t0=$(now_us)
heard=""
while kill -0 "$probe" 2>/dev/null && (($(now_us) - t0 < 60000000)); do
    [ -n "$(pactl list short sink-inputs 2>/dev/null)" ] && { heard=$((($(now_us) - t0) / 1000)); break; }
    sleep 0.02
done
kill "$probe" 2>/dev/null
wait "$probe" 2>/dev/null
[ -n "$heard" ] || fail "play_sound never opened a stream on the sound server"
echo "a stream is open ${heard} ms after play_sound starts"

# ---- the game: Alt+X while the chime plays ----------------------------------------------------

game_run() { # index delay-after-the-chime-starts-ms
    local n=$1 delay=$2 dir=$WORK/game$1 app game t0 took status
    mkdir -p "$dir"
    cp "$WORK/time.wav" "$dir/"
    result() { echo "$*" >"$dir/result"; }
    x_start "$dir" || { result "FAIL: Xvfb did not start"; return; }
    (cd "$dir" && exec "$VELMORA" >"$dir/out.log" 2>&1) &
    app=$!
    if ! game=$(x_wait_window '^Velmora Version 2.0$' 60 "$app"); then
        result "FAIL: the game window did not show ($(kill -0 "$app" 2>/dev/null && echo running || echo ended);" \
            "windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ' '))"
    elif ! game_deal_short_timer "$game"; then
        result "FAIL: the 0:30 card was not dealt"
    else
        game_start_timer "$game"
        t0=$(now_us)
        if ! game_wait_stream "$app" 90; then
            result "FAIL: no chime on the sound server $((($(now_us) - t0) / 1000)) ms after Start Timer"
        else
            took=$((($(now_us) - t0) / 1000))
            # The moment under test, not a wait for something.
            sleep "$(awk -v d="$delay" 'BEGIN { print d / 1000 }')"
            if ! game_alt_x "$game" "$app" "$LIMIT"; then
                result "FAIL: still running $LIMIT s after Alt+X, ${delay} ms into the chime"
            else
                wait "$app"
                status=$?
                if [ "$status" != 0 ] || grep -qE "$BAD" "$dir/out.log"; then
                    result "FAIL: Alt+X ${delay} ms into the chime: exit status $status"
                else
                    result "ok: chime ${took} ms after Start Timer, Alt+X ${delay} ms into it, gone in ${GAME_EXIT_MS} ms"
                fi
            fi
        fi
    fi
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    x_stop
}

game_delays=(0 300 100 600 30 900)
game_pids=()
for ((g = 0; g < game_runs; g++)); do
    game_run "$g" "${game_delays[g % ${#game_delays[@]}]}" &
    game_pids+=($!)
done

# ---- play_sound ended by its timeout --------------------------------------------------------------

# Moments in ms from the call of playSound; a little jitter spreads them further.
delays=(0 1 2 5 10 20 35 50 75 100 150 200 300 400 600 900)
exit_run() { # index delay-ms
    local out=$WORK/run$1 status end moment
    # The kill only ends a hang: it comes long after the limit would have failed the run.
    timeout -k 5 $((60 + LIMIT + $2 / 1000)) "$BUILD/tools/play_sound" "$WORK/long.wav" "$2" >"$out.log" 2>&1
    status=$?
    end=$(now_us)
    moment=$(awk '/^timed out at/ { print $4; exit }' "$out.log")
    echo "$2 $status ${moment:+$(((end - moment) / 1000))}" >"$out.status"
}
# In rounds started together: the programs start up side by side, as on a loaded machine.
for ((i = 0; i < runs; i += parallel)); do
    run_pids=()
    for ((j = i; j < i + parallel && j < runs; j++)); do
        d=${delays[j % ${#delays[@]}]}
        ((d > 0)) && d=$((d + RANDOM % 5))
        exit_run "$j" "$d" &
        run_pids+=($!)
    done
    wait "${run_pids[@]}"
done

failed=0
for ((i = 0; i < runs; i++)); do
    read -r d status gone <"$WORK/run$i.status" || { failed=$((failed + 1)); continue; }
    if [ "$status" != 2 ] || [ -z "$gone" ] || ((gone > LIMIT * 1000)) || grep -qE "$BAD" "$WORK/run$i.log"; then
        failed=$((failed + 1))
        echo "play_sound ended ${d} ms in: exit status $status, gone ${gone:-?} ms after its timeout fired"
        grep -E "$BAD" "$WORK/run$i.log" | head -n 3
    fi
done
slowest=$(cat "$WORK"/run*.status | awk 'NF == 3' | sort -k3 -n | tail -n 1 | awk '{ print $3 }')
echo "play_sound: $failed of $runs runs did not exit cleanly; slowest gone ${slowest:-?} ms after its timeout fired"

((${#game_pids[@]})) && wait "${game_pids[@]}" 2>/dev/null
game_failed=0
for ((g = 0; g < game_runs; g++)); do
    r=$(cat "$WORK/game$g/result" 2>/dev/null || echo "FAIL: no result")
    echo "game run $((g + 1)): $r"
    if [[ $r != ok* ]]; then
        game_failed=$((game_failed + 1))
        tail -n 5 "$WORK/game$g/out.log" 2>/dev/null
    fi
done

((failed == 0 && game_failed == 0)) || fail "$failed of $runs play_sound runs and $game_failed of $game_runs game runs failed"
echo "PASS: $runs exits during playback and $game_runs exits during the chime, all clean"
