#!/bin/bash
# The chime really reaches a sound server: a private PulseAudio server with a null sink is
# recorded from its monitor while the real sound service plays a freshly made "time.wav",
# found by its relative name, and the recording must hold the whole chime. Then a file at 8 Hz
# plays out, and a sound cut short by the end of the program ends it cleanly.
# Usage: e2e_sound.sh <velmora binary (unused)> <build dir>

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

echo "PASS: the chime was heard on the sound server"
