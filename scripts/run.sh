#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
bash scripts/build.sh
# The game plays "time.wav" from the folder it runs in when a countdown ends; leave our chime
# there unless one is present already.
[ -e time.wav ] || "${BUILD_DIR:-build}/tools/make_time_wav" time.wav
exec "${BUILD_DIR:-build}/velmora"
