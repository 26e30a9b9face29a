#!/usr/bin/env bash
# Fuzzes the wave reader and converter with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, LeakSanitizer) for a bounded time. Builds into build-fuzz/,
# keeps what it finds in build-fuzz/corpus/ for the next run, and fails on any crash, leak,
# input that runs for ten seconds (a decoder that loops, not a busy machine), or memory blow-up; the failing input is left in
# build-fuzz/artifacts/.
#   FUZZ_SECONDS  how long to fuzz (default 60)
#   FUZZ_JOBS     fuzzing processes side by side (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_JOBS=${FUZZ_JOBS:-1}

# clang-14 with its runtime libraries (libFuzzer, the sanitizers), besides what the normal
# build needs.
bash scripts/setup-deps.sh clang-14 libclang-rt-14-dev

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}"
cmake --build build-fuzz -j"$(nproc)"

cd build-fuzz
rm -rf seeds artifacts
mkdir -p seeds artifacts corpus
./make_wav_seeds seeds

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Side by side, libFuzzer's fork mode must be told to stop at a timeout or memory blow-up too.
parallel=()
((FUZZ_JOBS > 1)) && parallel=(-fork="$FUZZ_JOBS" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
# libmpg123 reports every broken MP3 frame on stderr, so the target's stderr is closed
# (-close_fd_mask=2); a failing input is run again below with it open.
status=0
./wav_fuzzer corpus seeds "${parallel[@]}" \
    -dict=../fuzz/wav.dict -max_len=16384 \
    -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
    -close_fd_mask=2 -artifact_prefix=artifacts/ -print_final_stats=1 || status=$?

for input in artifacts/*; do
    [ -e "$input" ] || continue
    ((status)) || status=1
    echo "=== fuzzer failure: build-fuzz/$input"
    ./wav_fuzzer -timeout=10 -rss_limit_mb=2048 "$input" 2>&1 | tail -n 60 || true
done
if ((status)); then
    # One code for every failure: libFuzzer's own 77 reads as "skipped" to test runners.
    echo "wav fuzzer: FAILED (libFuzzer exit $status)"
    exit 1
fi
echo "wav fuzzer: no crash, leak or timeout in $FUZZ_SECONDS s"
