# Sourced by the sound tests and the benchmark: a private PulseAudio server with one null sink,
# everything it and its clients keep in a scratch folder, clients pointed at it by environment.
#
#   pulse_start DIR [RATE [CHANNELS]]   start it; sets PULSE_PID; 1 if it does not answer
#   pulse_stop                          end it (woken first if it was stopped)
#
# The sink is called velmora_null; its monitor is velmora_null.monitor. The server runs as
# whoever we are (root in CI is fine for a private per-user server).

PULSE_PID=

pulse_start() {
    local dir=$1 rate=${2:-44100} channels=${3:-1}
    export HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config
    export PULSE_RUNTIME_PATH=$dir/runtime PULSE_STATE_PATH=$dir/state
    export PULSE_SERVER=unix:$dir/native
    unset PULSE_SINK PULSE_SOURCE
    mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH" "$XDG_CONFIG_HOME/pulse"
    # A client that cannot reach this server must not start a server of its own.
    echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"

    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
        --realtime=false --high-priority=false --disable-shm=true --log-target="file:$dir/pulse.log" \
        -L "module-null-sink sink_name=velmora_null rate=$rate channels=$channels format=s16le" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" &
    PULSE_PID=$!
    # Up in a fraction of a second; a busy machine may take several.
    local t0=${EPOCHREALTIME/./}
    while ((${EPOCHREALTIME/./} - t0 < 30000000)); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$PULSE_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

pulse_stop() {
    [ -n "$PULSE_PID" ] || return 0
    kill -CONT "$PULSE_PID" 2>/dev/null
    kill "$PULSE_PID" 2>/dev/null
    wait "$PULSE_PID" 2>/dev/null
    PULSE_PID=
}
