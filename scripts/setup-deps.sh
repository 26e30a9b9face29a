#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, and any further
# packages named as arguments.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libsndfile1-dev libsamplerate0-dev libpulse-dev libxcb1-dev
    fonts-liberation2
    xvfb xauth openbox xdotool x11-utils bc
    pulseaudio pulseaudio-utils python3 sox
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
