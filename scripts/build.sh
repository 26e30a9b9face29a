#!/usr/bin/env bash
# Configures and builds into build/ (set BUILD_DIR to use another folder).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# VELMORA_WERROR=ON (as CI sets it) makes a compiler warning in our code fail the build.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
