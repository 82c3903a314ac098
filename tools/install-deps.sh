#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kestrum needs.
# Runs apt-get only when something is missing; needs root (or sudo) then.
# With --windows it adds what the Windows cross build and its Wine tests need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libasound2-dev libjack-jackd2-dev
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libpugixml-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core fonts-urw-base35
    jackd2 xdotool x11-utils python3 libxss1
    openbox libxtst-dev
)

if [ "${1:-}" = "--windows" ]; then
    packages+=(
        gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        libz-mingw-w64-dev dpkg-dev
        wine wine64 python3-pefile x11-apps netpbm xdotool
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq -o DPkg::Lock::Timeout=600
$SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
