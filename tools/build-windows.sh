#!/usr/bin/env bash
# Cross-builds the Windows deliverables (64-bit, Release, runtime linked in)
# with Debian's MinGW-w64: Kestrum.vst3, the standalone Kestrum.exe when the
# project has one (with the helpers of its crash test), the VST3 host test and
# the bank client of the shared-bank test.
# The Linux build is not touched.
# Usage: tools/build-windows.sh [build-dir] [build-type]
# KESTRUM_JOBS limits the number of parallel compile jobs (default: all cores).
# Output: <build-dir>/kestrum/Kestrum_artefacts/<build-type>/...
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build-windows}"
build_type="${2:-Release}"
jobs="${KESTRUM_JOBS:-$(nproc)}"

bash "$root/tools/install-deps.sh" --windows

export KESTRUM_WINDOWS_DEPS="$build_dir/deps/install"
KESTRUM_JOBS="$jobs" bash "$root/tools/windows/build-deps.sh" "$build_dir/deps"

source "$root/tools/ccache-env.sh"

# The Windows "attrib" of JUCE's VST3 packaging (see tools/windows/bin/attrib).
export PATH="$root/tools/windows/bin:$PATH"

# Debian's JUCE CMake package describes the host tools (juceaide) and the
# module sources, both usable for the cross build: point CMake at it directly.
juce_config="$(ls /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake | sort -V | tail -n 1)"

cmake -S "$root" -B "$build_dir/kestrum" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW64Toolchain.cmake" \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DJUCE_DIR="$(dirname "$juce_config")" \
    -DKESTRUM_BUILD_TESTS=ON \
    -DKESTRUM_BUILD_BENCH=OFF \
    -DKESTRUM_PUGIXML_SOURCE_DIR="$build_dir/deps/pugixml" >/dev/null

targets=(Kestrum_VST3 KestrumHostTest KestrumBankClient)
if cmake --build "$build_dir/kestrum" --target help | grep -c '^\.\.\. Kestrum_Standalone$' >/dev/null; then
    targets+=(Kestrum_Standalone KestrumCrashInjector KestrumCrashProbe)
fi

cmake --build "$build_dir/kestrum" --parallel "$jobs" --target "${targets[@]}"
