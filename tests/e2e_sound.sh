#!/bin/bash
# The chime really reaches a sound server: a private PulseAudio server with a null sink is
# recorded from its monitor while the real sound service plays a freshly made "time.wav",
# found by its relative name, and the recording must hold the whole chime. Then a file at 8 Hz
# plays out, and a sound cut short by the end of the program ends it cleanly. Then a 2 MHz file,
# a file written through a pipe and the game's time.wav in a folder named in Latin-1 are each
# heard whole, and a sound asked of a stopped server is dropped, never heard when it wakes.
# Usage: e2e_sound.sh <velmora binary> <build dir>

set -u
BUILD=$(cd "${2:?build directory}" && pwd) || exit 1

for tool in pulseaudio parec pactl python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

. "$(dirname "$0")/pulse_server.sh"
WORK=$(mktemp -d)
REC_PID=
cleanup() {
    [ -n "$REC_PID" ] && kill "$REC_PID" 2>/dev/null
    pulse_stop
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$WORK/pulse.log" ] && tail -n 30 "$WORK/pulse.log"
    exit 1
}

RATE=44100
now_us() { echo "${EPOCHREALTIME/./}"; }
size() { stat -c %s "$WORK/recording.raw" 2>/dev/null || echo 0; }
# Waits until the command succeeds, for a limit that only a hang reaches; 1 then.
wait_for() {
    local t0
    t0=$(now_us)
    until "$@"; do
        (($(now_us) - t0 < 30000000)) || return 1
        sleep 0.05
    done
}
pulse_start "$WORK" $RATE 1 || fail "the sound server did not start"

"$BUILD/tools/make_time_wav" "$WORK/time.wav" || fail "make_time_wav failed"

parec -d velmora_null.monitor --format=s16le --rate=$RATE --channels=1 --raw \
    --latency-msec=20 >"$WORK/recording.raw" &
REC_PID=$!
# The monitor of the idle sink records silence: bytes in the file mean it is recording.
wait_for eval '(($(size) > 0))' || fail "the recorder did not record"

(cd "$WORK" && timeout 60 "$BUILD/tools/play_sound" time.wav 30000)
status=$?
[ "$status" -eq 0 ] || fail "play_sound exited with $status"

# The sink has played the whole chime once the player has drained; the monitor hands it on
# within its 20 ms: half a second more of recording holds it whatever the machine's speed.
played=$(size)
wait_for eval '(($(size) >= played + RATE))' || fail "the recording stopped"
kill "$REC_PID"
wait "$REC_PID" 2>/dev/null
REC_PID=

cat >"$WORK/check.py" <<'PY'
import array, math, sys, wave

with wave.open(sys.argv[1]) as w:
    clip = array.array('h', w.readframes(w.getnframes()))
rec = array.array('h', open(sys.argv[2], 'rb').read())
rate = int(sys.argv[3])

# Within the chime (whose own sound never pauses that long), a run of exact zeros is the sink's
# silence where the stream ran dry on a busy machine: the rest of the chime follows, late. Such
# gaps are left out, so all of the chime's sound must still be there, in order.
def close_gaps(a, run=64):
    sound = [i for i, v in enumerate(a) if v]
    if not sound:
        return a
    out, zeros = a[:sound[0]], 0
    for v in a[sound[0]:sound[-1] + 1]:
        if v == 0:
            zeros += 1
            continue
        if zeros < run:
            out.extend([0] * zeros)
        zeros = 0
        out.append(v)
    return out + a[sound[-1] + 1:]

def rms(a):
    return math.sqrt(sum(v * v for v in a) / max(1, len(a)))

length = len(rec)
rec = close_gaps(rec)
if len(rec) < length:
    print(f"{(length - len(rec)) / rate:.3f} s of silence left out where the stream ran dry")
print(f"recorded {length / rate:.2f} s, RMS {rms(rec) / 32768:.4f} of full scale")
if rms(rec) < 0.01 * 32768:
    sys.exit("recording is silent")

# Find where the chime starts in the recording by matching a stretch from its middle.
probe_at = len(clip) // 3
probe = range(probe_at, probe_at + 400, 8)
best = min(range(len(rec) - 400),
           key=lambda r: sum(abs(rec[r + i - probe_at] - clip[i]) for i in probe))
lag = best - probe_at
print(f"chime starts {lag / rate:.3f} s into the recording")
# The monitor may miss the first few milliseconds while the idle sink wakes up.
first = max(0, -lag)
if first > rate // 10 or lag + len(clip) > len(rec):
    sys.exit("the recording does not cover the whole chime")

def correlation(start, end):
    a = clip[start:end]
    b = rec[lag + start:lag + end]
    dot = sum(x * y for x, y in zip(a, b))
    return dot / (math.sqrt(sum(x * x for x in a) * sum(y * y for y in b)) or 1)

# Start to end, and its quiet tail on its own: the end must not be cut off.
whole = correlation(first, len(clip))
tail = correlation(len(clip) - rate // 8, len(clip) - rate // 50)
print(f"correlation with the chime {whole:.3f}, over its last 125 ms {tail:.3f}")
if whole < 0.95 or tail < 0.9:
    sys.exit("recording differs from the chime")
PY
python3 "$WORK/check.py" "$WORK/time.wav" "$WORK/recording.raw" "$RATE" ||
    fail "the recording does not hold the chime"

# 16 frames at 8 Hz, 76 bytes: converted to the sink's rate, two seconds of (inaudible) sound.
python3 - "$WORK/slow.wav" <<'PY' || fail "could not write slow.wav"
import math, struct, sys, wave
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8)
    w.writeframes(b''.join(struct.pack('<h', int(20000 * math.sin(i))) for i in range(16)))
PY
(cd "$WORK" && timeout 60 "$BUILD/tools/play_sound" slow.wav 30000)
status=$?
[ "$status" -eq 0 ] || fail "play_sound exited with $status on a file at 8 Hz"

# The program ends 300 ms into the chime: the timeout's own status, no crash or abort.
(cd "$WORK" && timeout 60 "$BUILD/tools/play_sound" time.wav 300)
status=$?
[ "$status" -eq 2 ] || fail "play_sound exited with $status when ended during the chime"

# ---- heard whole: any rate, a file written through a pipe, a folder named in Latin-1 ----------

for tool in sox xdotool Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
. "$HERE/game_driver.sh"
APP=
VELMORA=$(realpath "$1") || exit 1
trap '[ -n "$APP" ] && kill "$APP" 2>/dev/null; x_stop; cleanup' EXIT

# Records the sink's monitor into $1 until record_stop; returns once samples are coming in.
record_start() {
    parec -d velmora_null.monitor --format=s16le --rate=$RATE --channels=1 --raw \
        --latency-msec=20 >"$1" &
    REC_PID=$!
    REC_FILE=$1
    local i
    for ((i = 0; i < 200; i++)); do
        (($(stat -c %s "$1") > RATE / 5)) && return 0
        sleep 0.05
    done
    return 1
}
# Stops it once a further half second has come in, so that a sound's end is in it.
record_stop() {
    local size i
    size=$(stat -c %s "$REC_FILE")
    for ((i = 0; i < 200; i++)); do
        (($(stat -c %s "$REC_FILE") > size + RATE)) && break
        sleep 0.05
    done
    kill "$REC_PID"
    wait "$REC_PID" 2>/dev/null
    REC_PID=
}

# How long the recording holds a sound: from its first loud 5 ms to its last, with no silence
# in between; it must be the file's length to within 30 ms (0: nothing may be heard).
cat >"$WORK/heard.py" <<'PY'
import array, math, sys
rec = array.array('h', open(sys.argv[1], 'rb').read())
rate, seconds = int(sys.argv[2]), float(sys.argv[3])
win = rate // 200
loud = [math.sqrt(sum(v * v for v in rec[i:i + win]) / win) > 0.05 * 32768
        for i in range(0, len(rec) - win, win)]
if seconds == 0 or not any(loud):
    print(f"{loud.count(True) * win / rate:.3f} s heard")
    if seconds == 0 and any(loud):
        sys.exit("something was heard")
    sys.exit(0 if seconds == 0 else "nothing was heard")
first = loud.index(True)
last = len(loud) - 1 - loud[::-1].index(True)
heard = (last - first + 1) * win / rate
gaps = loud[first:last + 1].count(False) * win / rate
print(f"heard {heard:.3f} s of a {seconds:.3f} s sound, {gaps:.3f} s of it silent")
if abs(heard - seconds) > 0.030 or gaps > 0.010:
    sys.exit("the sound was not heard whole")
PY

# Plays $2 from the folder $1 with play_sound and checks that $3 seconds of it were heard.
heard_whole() {
    record_start "$WORK/heard.raw" || fail "the recorder did not start"
    (cd "$1" && timeout 60 "$BUILD/tools/play_sound" "$2" 30000)
    status=$?
    record_stop
    [ "$status" -eq 0 ] || fail "play_sound exited with $status on $2"
    python3 "$WORK/heard.py" "$WORK/heard.raw" "$RATE" "$3"
}

# 2 MHz: each chunk read converts to a few output frames; the stream must still start with
# enough queued that the server never runs dry and drops its beginning.
sox -n -r 2000000 -b 16 -c 1 "$WORK/fast.wav" synth 2 sine 1000 vol 0.5 || fail "sox failed"
heard_whole "$WORK" fast.wav 2 || fail "the 2 MHz file was not heard whole"

# Written through a pipe, the file keeps the writer's placeholder for its data size.
sox -n -r 22050 -b 16 -c 1 -t wav - synth 1.5 sine 660 vol 0.5 2>/dev/null | cat >"$WORK/piped.wav"
[ "$(od -An -tx1 -j40 -N4 "$WORK/piped.wav" | tr -d ' ')" = 00f0ff7f ] ||
    fail "sox did not leave its placeholder data size"
heard_whole "$WORK" piped.wav 1.5 || fail "the file written through a pipe was not heard whole"

# The game started in a folder whose name is Latin-1 ("café"), not UTF-8: its time.wav is heard
# at the end of the 0:30 countdown.
CAFE="$WORK/caf"$'\xe9'
mkdir "$CAFE" && sox -n -r 44100 -b 16 -c 1 "$CAFE/time.wav" synth 1 sine 880 vol 0.5 ||
    fail "could not make the Latin-1 folder"
x_start "$WORK" || fail "Xvfb did not start"
(cd "$CAFE" && exec "$VELMORA" >"$WORK/game.log" 2>&1) &
APP=$!
game=$(x_wait_window '^Velmora Version 2.0$' 20 "$APP") || fail "the game window did not show"
sleep 0.3
game_deal_short_timer "$game" || fail "the 0:30 card was not dealt"
record_start "$WORK/game.raw" || fail "the recorder did not start"
game_start_timer "$game"
t0=$(date +%s%N)
game_wait_stream "$APP" 45 || fail "no sound from the game in the Latin-1 folder"
took=$((($(date +%s%N) - t0) / 1000000))
echo "the game's time.wav began ${took} ms after Start Timer"
((took >= 30000)) || fail "time.wav began before the countdown's end"
# Played out once its stream leaves the server.
for ((i = 0; i < 200; i++)); do
    pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$APP\"" || break
    sleep 0.05
done
record_stop
python3 "$WORK/heard.py" "$WORK/game.raw" "$RATE" 1 || fail "the game's time.wav was not heard whole"
kill "$APP"
wait "$APP" 2>/dev/null
APP=

# A server stopped when the sound is asked for and woken 3 s later: the request was dropped at
# its 2 s limit, so nothing sounds long after its moment.
record_start "$WORK/late.raw" || fail "the recorder did not start"
kill -STOP "$PULSE_PID"
(cd "$WORK" && exec timeout 60 "$BUILD/tools/play_sound" time.wav 20000 >"$WORK/late.log" 2>&1) &
LATE=$!
sleep 3
kill -CONT "$PULSE_PID"
wait "$LATE"
status=$?
record_stop
[ "$status" -eq 1 ] || fail "play_sound exited with $status, not 1 (nothing played), after the server woke"
python3 "$WORK/heard.py" "$WORK/late.raw" "$RATE" 0 ||
    fail "the sound came after the server woke, long after it was asked for"

echo "PASS: the chime was heard on the sound server"
