#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/velmora"
