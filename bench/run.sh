#!/usr/bin/env bash
# Velmora benchmark: start-up, peak memory, processor use and timer accuracy, each measured beside
# a bare Qt Widgets window built in the same run. Not part of the test suite; run it by hand:
#
#   bash bench/run.sh
#
# Settings (environment): BENCH_RUNS (5) runs for memory, CPU and timers; BENCH_STARTUP_RUNS (11)
# runs for start-up; BENCH_SOUND_RUNS (3) runs of each length of "time.wav" for the memory while
# it plays; BENCH_EXIT_RUNS (40) runs of play_sound ended by its timeout; BENCH_DISPLAYS ("70 71
# 72 73 74", X displays it may use; the memory, timer and sound runs go in parallel, one per
# display); BUILD_DIR (build-bench). Needs Xvfb, openbox, xdotool,
# xdpyinfo and the build tools, and for the sound runs pulseaudio, pactl and python3. Takes about
# five minutes. The results table is printed and written to $BUILD_DIR/bench-results.md.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=${BENCH_RUNS:-5}
startup_runs=${BENCH_STARTUP_RUNS:-11}
sound_runs=${BENCH_SOUND_RUNS:-3}
exit_runs=${BENCH_EXIT_RUNS:-40}
read -r -a displays <<<"${BENCH_DISPLAYS:-70 71 72 73 74}"
hz=$(getconf CLK_TCK)

for tool in Xvfb openbox xdotool xdpyinfo cmake ninja; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (bash scripts/setup-deps.sh)"; exit 1; }
done

echo "== building into $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target velmora bench_bare bench_timing bench_launch bench_sound make_time_wav play_sound >/dev/null || exit 1
velmora=$build/velmora
bare=$build/bench/bench_bare
timing=$build/bench/bench_timing
launcher=$build/bench/bench_launch
make_wav=$build/tools/make_time_wav
play_sound=$build/tools/play_sound
bench_sound=$build/bench/bench_sound
. "$root/tests/pulse_server.sh"
. "$root/tests/game_driver.sh"

tmp=$(mktemp -d)
mkdir -m 700 "$tmp/xdg"
export XDG_RUNTIME_DIR=$tmp/xdg
unset QT_QPA_PLATFORM
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    pulse_stop
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- helpers ----------------------------------------------------------------------------------

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
highest() { sort -g | tail -n 1; }
# The value farthest from $1 (the worst error).
worst() { awk -v ideal="$1" '{ d = $1 - ideal; if (d < 0) d = -d; if (d > w) { w = d; v = $1 } } END { print v }'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# utime + stime of a process, in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ print $12 + $13 }'; }
visible() { DISPLAY=:$1 xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1; }
wait_visible() { # display pattern seconds
    local w i
    for ((i = 0; i < $3 * 20; i++)); do
        w=$(visible "$1" "$2")
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.05
    done
    return 1
}
wait_line() { # file key seconds
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -q "^$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Starts PROGRAM through the launcher and waits for its window: sets L_PID (launcher), A_PID
# (program), A_VIS (ms from spawn to the window on screen), A_CPU (processor ms used by then).
# Reading a pipe costs nothing while the program starts.
launch() { # display title program args...
    local disp=$1 title=$2 k v
    shift 2
    rm -f "$tmp/fifo" && mkfifo "$tmp/fifo"
    DISPLAY=:$disp "$launcher" "$title" 15000 "$@" >"$tmp/fifo" 2>>"$tmp/apps.log" &
    L_PID=$!
    exec {LFD}<"$tmp/fifo"
    A_PID="" A_VIS="" A_CPU=""
    while read -r -t 20 -u "$LFD" k v; do
        case $k in
        pid) A_PID=$v ;;
        visible_ms) A_VIS=$v; [[ $v == [0-9]* ]] || break ;;
        cpu_ms) A_CPU=$v; break ;;
        esac
    done
}
unlaunch() {
    [ -n "$A_PID" ] && kill "$A_PID" 2>/dev/null
    wait "$L_PID" 2>/dev/null
    exec {LFD}<&-
}

# ---- displays ---------------------------------------------------------------------------------

echo "== starting Xvfb and openbox on :${displays[*]}"
for d in "${displays[@]}"; do
    if [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; then
        echo "bench: display :$d is in use; set BENCH_DISPLAYS"
        exit 1
    fi
    Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
done
for d in "${displays[@]}"; do
    for _ in $(seq 100); do DISPLAY=:$d xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    DISPLAY=:$d openbox >/dev/null 2>&1 &
    pids+=($!)
done
sleep 1
d0=${displays[0]}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
libs_pattern='libQt6Multimedia|libsndfile|libsamplerate|libpulse|libasound|libgst|libav(codec|format)|libQt6Network'

# The programs compared. velmora_snd is Velmora with the sound libraries (libpulse, libsndfile
# and libsamplerate, with everything they pull in) loaded at start-up: what linking a sound layer
# into the program costs before it plays anything.
sound_libs="libpulse.so.0 libsndfile.so.1 libsamplerate.so.0"
title_of() { case $1 in bare) echo Bare ;; *) echo Intro ;; esac; }
binary_of() { case $1 in bare) echo "$bare" ;; *) echo "$velmora" ;; esac; }
preload_of() { case $1 in velmora_snd) echo "$sound_libs" ;; esac; }
programs=(bare velmora velmora_snd)

# ---- 1. start-up -------------------------------------------------------------------------------

echo "== start-up: $startup_runs runs of each, taking turns, on :$d0"
for prog in "${programs[@]}"; do : >"$tmp/startup_$prog" && : >"$tmp/startcpu_$prog"; done
for ((i = 0; i <= startup_runs; i++)); do # run 0 warms the caches and is not counted
    for prog in "${programs[@]}"; do
        LD_PRELOAD=$(preload_of $prog) launch "$d0" "$(title_of $prog)" "$(binary_of $prog)"
        if [[ $A_VIS != [0-9]* ]]; then echo "bench: $prog window did not show ($A_VIS)"; unlaunch; exit 1; fi
        ((i > 0)) && echo "$A_VIS" >>"$tmp/startup_$prog" && echo "$A_CPU" >>"$tmp/startcpu_$prog"
        if [ $prog = velmora ] && ((i == 0)); then
            grep -oE "[^/ ]*($libs_pattern)[^/ ]*\.so[.0-9]*" "/proc/$A_PID/maps" | sort -u | tr '\n' ' ' >"$tmp/libs_start"
        fi
        sleep 0.2
        unlaunch
        sleep 0.2
    done
done

# ---- 2. peak memory after the hand-over --------------------------------------------------------

# Memory does not suffer from other load: the runs go in parallel, one per display, the three
# programs side by side.
memory_run() { # display index
    local d=$1 n=$2 prog p i
    local -A pid
    for prog in "${programs[@]}"; do
        LD_PRELOAD=$(preload_of $prog) DISPLAY=:$d "$(binary_of $prog)" >/dev/null 2>>"$tmp/apps.log" &
        pid[$prog]=$!
    done
    # Read once both Velmoras have handed over to the game window (about 6 s), a second later.
    for prog in velmora velmora_snd; do
        for ((i = 0; i < 150; i++)); do
            DISPLAY=:$d xdotool search --all --onlyvisible --pid "${pid[$prog]}" --name '^Velmora Version 2.0$' \
                >/dev/null 2>&1 && break
            sleep 0.1
        done
        ((i < 150)) || echo "bench: $prog did not hand over to the game window on :$d" >&2
    done
    sleep 1
    for prog in "${programs[@]}"; do
        p=${pid[$prog]}
        awk '/^VmHWM/ { print $2 }' "/proc/$p/status" >"$tmp/hwm_${prog}_$n"
        awk '$6 ~ /\.so/ { print $6 }' "/proc/$p/maps" | sort -u | wc -l >"$tmp/nlibs_${prog}_$n"
        [ $prog = velmora ] && grep -oE "[^/ ]*($libs_pattern)[^/ ]*\.so[.0-9]*" "/proc/$p/maps" | sort -u | tr '\n' ' ' >"$tmp/libs_after_$n"
        kill "$p"
    done
    wait "${pid[@]}" 2>/dev/null
}

# ---- 3. processor use while the About heart flies (the real program) ---------------------------

# The bare window stands idle beside it on the same display.
about_run() { # display index
    local d=$1 n=$2 vp bp game a0 b0 a1 b1 t0 t1 ok=1
    DISPLAY=:$d "$bare" >/dev/null 2>>"$tmp/apps.log" &
    bp=$!
    DISPLAY=:$d "$velmora" >/dev/null 2>>"$tmp/apps.log" &
    vp=$!
    if game=$(wait_visible "$d" '^Velmora Version 2.0$' 15); then
        DISPLAY=:$d xdotool windowactivate --sync "$game" 2>/dev/null
        sleep 0.3
        DISPLAY=:$d xdotool key alt+h
        sleep 0.3
        DISPLAY=:$d xdotool key a
        if wait_visible "$d" '^Form1$' 5 >/dev/null; then
            sleep 1
            t0=$(now_ms) a0=$(cpu_ticks $vp) b0=$(cpu_ticks $bp)
            sleep 10
            t1=$(now_ms) a1=$(cpu_ticks $vp) b1=$(cpu_ticks $bp)
            [ -n "$(visible "$d" '^Form1$')" ] || ok=0
        else
            ok=0
        fi
    else
        ok=0
    fi
    if ((ok)); then
        awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v hz="$hz" -v t=$((t1 - t0)) \
            'BEGIN { printf "%.2f %.2f\n", a / hz / (t / 1000) * 100, b / hz / (t / 1000) * 100 }' >"$tmp/about_$n"
    else
        echo "bench: the About window did not open on :$d" >&2
    fi
    kill $vp $bp 2>/dev/null
    wait $vp $bp 2>/dev/null
}

# ---- 4. the countdown and the heart on the real timers (bench_timing) ---------------------------

timing_run() { # display index
    local d=$1 n=$2 tp b1p b2p a0 b0 a1 b1 t0 t1 out
    out=$tmp/timing_$n
    DISPLAY=:$d "$timing" >"$out" 2>>"$tmp/apps.log" &
    tp=$!
    DISPLAY=:$d "$bare" --ticks 1000 31 >"$tmp/bare1000_$n" 2>>"$tmp/apps.log" &
    b1p=$!
    DISPLAY=:$d "$bare" --ticks 75 128 >"$tmp/bare75_$n" 2>>"$tmp/apps.log" &
    b2p=$!
    if wait_line "$out" countdown_started 10; then
        sleep 2
        t0=$(now_ms) a0=$(cpu_ticks $tp) b0=$(cpu_ticks $b1p)
        sleep 10
        t1=$(now_ms) a1=$(cpu_ticks $tp) b1=$(cpu_ticks $b1p)
        awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v hz="$hz" -v t=$((t1 - t0)) \
            'BEGIN { printf "%.2f %.2f\n", a / hz / (t / 1000) * 100, b / hz / (t / 1000) * 100 }' >"$tmp/countcpu_$n"
    fi
    wait_line "$out" done 70 || echo "bench: bench_timing did not finish on :$d" >&2
    kill $tp $b1p $b2p 2>/dev/null
    wait $tp $b1p $b2p 2>/dev/null
}

parallel() { # function [count]
    local i j jobs count=${2:-$runs}
    for ((i = 0; i < count; i += ${#displays[@]})); do
        jobs=()
        for ((j = 0; j < ${#displays[@]} && i + j < count; j++)); do
            "$1" "${displays[j]}" $((i + j)) &
            jobs+=($!)
        done
        wait "${jobs[@]}"
    done
}

# ---- 5. memory while a long "time.wav" plays (the real program, a real sound server) -----------

# Velmora deals itself the 0:30 card and starts its timer; the peak resident memory is reset at the
# press of Start Timer (clear_refs) and read ten seconds after the chime's stream opens on the
# server. Even-numbered jobs play a 200 s file, odd ones a 1 s file, both 48 kHz stereo.
sound_job() { # display index
    local d=$1 n=$2 len dir app game base reset=0 hwm playing=0
    len=$((n % 2 ? 1 : 200))
    dir=$tmp/snd_$n
    mkdir -p "$dir"
    export DISPLAY=:$d
    "$make_wav" "$dir/time.wav" "$len" 48000 2 || return
    (cd "$dir" && exec "$velmora" >/dev/null 2>>"$tmp/apps.log") &
    app=$!
    if game=$(wait_visible "$d" '^Velmora Version 2.0$' 15) && sleep 0.3 && game_deal_short_timer "$game"; then
        base=$(awk '/^VmHWM/ { print $2 }' "/proc/$app/status")
        if echo 5 2>/dev/null >"/proc/$app/clear_refs"; then
            reset=1
            base=$(awk '/^VmHWM/ { print $2 }' "/proc/$app/status")
        fi
        game_start_timer "$game"
        if game_wait_stream "$app" 40; then
            sleep 10
            hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$app/status")
            pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$app\"" && playing=1
            echo "$((hwm - base)) $reset $playing" >"$tmp/sndmem_${len}_$n"
        else
            echo "bench: no chime from the $len s time.wav on :$d" >&2
        fi
    else
        echo "bench: the 0:30 card was not dealt on :$d" >&2
    fi
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
}

echo "== peak memory: $runs runs, read a second after the hand-over, in parallel on :${displays[*]}"
parallel memory_run
echo "== CPU with the About heart flying: $runs runs, one at a time on :$d0"
for ((i = 0; i < runs; i++)); do about_run "$d0" "$i"; done
echo "== countdown and heart on the real timers: $runs runs, in parallel on :${displays[*]}"
parallel timing_run

sound_ok=1
for tool in pulseaudio pactl python3; do command -v "$tool" >/dev/null || sound_ok=0; done
if ((sound_ok)) && pulse_start "$tmp/pulse" 44100 2; then
    echo "== memory while time.wav plays: $sound_runs runs each of 200 s and 1 s, in parallel on :${displays[*]}"
    parallel sound_job $((2 * sound_runs))

    # How long the sound service holds things up, one run at a time on the same server:
    # play_sound ended by its timeout at moments from the look-up to well into a long file, from
    # the moment it reports to its process gone (what the exit tests time, with a hang's limit);
    # then bench_sound's playSound calls while a sound plays, and its players' teardowns.
    echo "== sound latencies: $exit_runs play_sound exits, bench_sound's calls and teardowns"
    "$make_wav" "$tmp/long.wav" 30 48000 2 || exit 1
    delays=(0 5 20 50 100 200 400 900)
    for ((i = 0; i < exit_runs; i++)); do
        timeout -k 5 60 "$play_sound" "$tmp/long.wav" "${delays[i % ${#delays[@]}]}" >"$tmp/exit.log" 2>&1
        end=${EPOCHREALTIME/./}
        awk -v end="$end" '/^timed out at/ { printf "%.1f\n", (end - $4) / 1000 }' "$tmp/exit.log" >>"$tmp/exit_ms"
    done
    "$bench_sound" "$tmp/long.wav" >"$tmp/sound_calls" 2>>"$tmp/apps.log" || echo "bench: bench_sound failed" >&2
else
    echo "bench: no sound server (pulseaudio, pactl, python3), the sound memory row is left out" >&2
fi

# ---- results -------------------------------------------------------------------------------------

col() { cat "$tmp"/$1 2>/dev/null | awk -v c="$2" '{ print $c }'; }
key() { cat "$tmp"/$1 2>/dev/null | awk -v k="$2" '$1 == k { print $2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
yesno() { awk "BEGIN { print ($1) ? \"yes\" : \"**no**\" }"; }

su_v=$(median <"$tmp/startup_velmora") su_s=$(median <"$tmp/startup_velmora_snd") su_b=$(median <"$tmp/startup_bare")
sc_v=$(median <"$tmp/startcpu_velmora") sc_s=$(median <"$tmp/startcpu_velmora_snd") sc_b=$(median <"$tmp/startcpu_bare")
hw_v=$(col 'hwm_velmora_[0-9]*' 1 | median) hw_s=$(col 'hwm_velmora_snd_*' 1 | median) hw_b=$(col 'hwm_bare_*' 1 | median)
ab_v=$(col 'about_*' 1 | median) ab_b=$(col 'about_*' 2 | median)
cd_v=$(col 'countcpu_*' 1 | median) cd_b=$(col 'countcpu_*' 2 | median)
bp_v=$(key 'timing_*' beep_ms | median) bp_vw=$(key 'timing_*' beep_ms | worst 31000)
bp_b=$(key 'bare1000_*' ticks_ms | median) bp_bw=$(key 'bare1000_*' ticks_ms | worst 31000)
cr_v=$(key 'timing_*' crossing_ms | median) cr_vw=$(key 'timing_*' crossing_ms | worst 9600)
cr_b=$(key 'bare75_*' ticks_ms | median) cr_bw=$(key 'bare75_*' ticks_ms | worst 9600)
snd=$(key 'timing_*' sound_ms | median)
px=$(key 'timing_*' paint_px_mean | median) pxmax=$(key 'timing_*' paint_px_max | median) wpx=$(key 'timing_*' window_px | median)
sm_long=$(col 'sndmem_200_*' 1 | median) sm_short=$(col 'sndmem_1_*' 1 | median)
n_snd=$(col 'sndmem_200_*' 1 | wc -l) n_snd_reset=$(col 'sndmem_*' 2 | grep -c 1) n_snd_playing=$(col 'sndmem_200_*' 3 | grep -c 1)
n_mem=$(col 'hwm_bare_*' 1 | wc -l) n_about=$(col 'about_*' 1 | wc -l) n_timing=$(key 'timing_*' beep_ms | wc -l)
ex=$(col exit_ms 1 | median) exw=$(col exit_ms 1 | highest) n_ex=$(col exit_ms 1 | wc -l)
call=$(key sound_calls call_us | median) callw=$(key sound_calls call_us | highest) n_call=$(key sound_calls call_us | wc -l)
td=$(key sound_calls teardown_us | median) tdw=$(key sound_calls teardown_us | highest) n_td=$(key sound_calls teardown_us | wc -l)
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
f1() { awk -v v="$1" 'BEGIN { printf "%.1f", v }'; }
f2() { awk -v v="$1" 'BEGIN { printf "%.2f", v }'; }

cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
qt_version=$(awk -F'"' '/^#define QT_VERSION_STR/ { print $2 }' /usr/include/x86_64-linux-gnu/qt6/QtCore/qconfig.h 2>/dev/null)
[ -n "$qt_version" ] || qt_version=$(grep -oE 'libQt6Core\.so\.[0-9.]+' /proc/self/maps 2>/dev/null | head -1)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

{
    echo "Machine: ${cpu_model:-unknown}, $(nproc) CPUs, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo);" \
        "$(. /etc/os-release && echo "$PRETTY_NAME"), Qt ${qt_version:-6}, Xvfb 1280x1024x24 with openbox;" \
        "RelWithDebInfo build; load average ${load_before} before, ${load_after} after; $(date -u +%Y-%m-%d)."
    echo
    echo "| Figure | Velmora | Bare Qt window | Ratio | Target | Met |"
    echo "|---|---|---|---|---|---|"
    echo "| Start-up: spawn to the first window on screen, ms (median of $startup_runs) | $(f1 "$su_v") | $(f1 "$su_b") | $(ratio "$su_v" "$su_b") | within 1.3x | $(yesno "$su_v <= 1.3 * $su_b") |"
    echo "| Start-up: processor time used by then, ms | $(f1 "$sc_v") | $(f1 "$sc_b") | $(ratio "$sc_v" "$sc_b") | | |"
    echo "| Peak memory (VmHWM) a second after the hand-over, MiB (median of $n_mem) | $(mib "$hw_v") | $(mib "$hw_b") | $(ratio "$hw_v" "$hw_b") | within 1.3x | $(yesno "$hw_v <= 1.3 * $hw_b") |"
    echo "| Start-up with the sound libraries loaded too, ms | $(f1 "$su_s") | $(f1 "$su_b") | $(ratio "$su_s" "$su_b") | within 1.3x | $(yesno "$su_s <= 1.3 * $su_b") |"
    echo "| Peak memory with the sound libraries loaded too, MiB | $(mib "$hw_s") | $(mib "$hw_b") | $(ratio "$hw_s" "$hw_b") | within 1.3x | $(yesno "$hw_s <= 1.3 * $hw_b") |"
    ((n_snd)) && echo "| Peak memory growth from Start Timer to 10 s into a 200 s 48 kHz stereo time.wav, MiB (median of $n_snd) | $(mib "$sm_long") | $(mib "$sm_short") (1 s time.wav) | | at most 4 MiB more | $(yesno "$sm_long - $sm_short <= 4096") |"
    ((n_ex)) && echo "| play_sound gone after its timeout fired during a long time.wav, ms (median, worst of $n_ex) | $(f1 "$ex"), $(f1 "$exw") | | | | |"
    ((n_call)) && echo "| playSound returns while a sound plays, ms (median, worst of $n_call) | $(f2 "$(awk -v v="$call" 'BEGIN { print v / 1000 }')"), $(f2 "$(awk -v v="$callw" 'BEGIN { print v / 1000 }')") | | | | |"
    ((n_td)) && echo "| The player's teardown while a sound plays, ms (median, worst of $n_td) | $(f1 "$(awk -v v="$td" 'BEGIN { print v / 1000 }')"), $(f1 "$(awk -v v="$tdw" 'BEGIN { print v / 1000 }')") | | | | |"
    echo "| CPU while the About heart flies, % of one core over 10 s (median of $n_about) | $(f2 "$ab_v") | $(f2 "$ab_b") (idle) | | under 1 % | $(yesno "$ab_v < 1") |"
    echo "| CPU while a countdown runs, % of one core over 10 s (median of $n_timing) | $(f2 "$cd_v") | $(f2 "$cd_b") (1 s QTimer) | | | |"
    echo "| Start Timer to the beep of the 0:30 card, ms (ideal 31000; median, worst) | $(f1 "$bp_v"), $(f1 "$bp_vw") | $(f1 "$bp_b"), $(f1 "$bp_bw") (31 x 1000 ms QTimer) | | within 20 ms | $(yesno "($bp_vw - 31000) ^ 2 <= 400") |"
    echo "| One heart crossing, ms (ideal 9600; median, worst) | $(f1 "$cr_v"), $(f1 "$cr_vw") | $(f1 "$cr_b"), $(f1 "$cr_bw") (128 x 75 ms QTimer) | | within 1 % (96 ms) | $(yesno "($cr_vw - 9600) ^ 2 <= 96 ^ 2") |"
    echo
    echo "\"The sound libraries loaded too\" is Velmora started with LD_PRELOAD=\"$sound_libs\": what linking the" \
        "sound layer costs before it plays anything. Processor use is utime + stime from /proc/PID/stat" \
        "(10 ms steps, so 0.1 % over 10 s). Also measured: the sound request comes $(f1 "$snd") ms after Start Timer" \
        "(ideal 31100); each heart step repaints $(printf '%.0f' "$px") px on average (largest $(printf '%.0f' "$pxmax") px)" \
        "of the About window's $(printf '%.0f' "$wpx") px; Velmora maps $(cat "$tmp/nlibs_velmora_0") shared objects after the hand-over," \
        "with the sound libraries $(cat "$tmp/nlibs_velmora_snd_0"), the bare window $(cat "$tmp/nlibs_bare_0");" \
        "sound libraries Velmora maps at start-up: $(s=$(cat "$tmp/libs_start"); echo "${s:-none}")," \
        "after the hand-over: $(s=$(cat "$tmp/libs_after_0"); echo "${s:-none}")."
    ((n_snd)) && echo "Memory while time.wav plays: the real program on a private PulseAudio null sink at 44.1 kHz" \
        "stereo; the peak was reset at Start Timer in $n_snd_reset of $(col 'sndmem_*' 2 | wc -l) runs (else the" \
        "growth is the peak's, from its value at the press); the 200 s file was still playing at the reading in" \
        "$n_snd_playing of $n_snd runs."
} >"$build/bench-results.md"

echo
cat "$build/bench-results.md"
echo
echo "(written to $build/bench-results.md; program messages in this run: $(wc -l <"$tmp/apps.log") lines)"
