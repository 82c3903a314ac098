#!/usr/bin/env bash
# Builds the Windows deliverables (tools/build-windows.sh) and tests them under
# Wine on a virtual X server:
#  - the VST3 host test, cross-built with JUCE's VST3 hosting, loads the Windows
#    Kestrum.vst3 and runs the checks of the Linux host test;
#  - processes of their own store into one program bank at once, and a store
#    waits for and then outlives a killed holder of the bank's lock
#    (tools/windows/test-bank.sh);
#  - the same phrase is rendered by the Linux and the Windows plug-in and the
#    samples are compared (largest difference below 1e-6);
#  - the standalone Kestrum.exe, when the project has one: its resources, a run
#    that shows the window and ends on a close request, its settings file, and
#    a run that is made to crash and leaves a crash log with the faulting
#    thread's call stack (tools/windows/test-program.sh).
# Every Wine run gets a fresh WINEPREFIX, and its wineserver is ended after it.
# Usage: tools/run-windows-tests.sh [linux-build-dir] [windows-build-dir]
# The Linux build dir must hold a built host test (tools/build.sh builds it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="${1:-${KESTRUM_BUILD_DIR:-$root/build}}"
windows_build="${2:-$root/build-windows}"

started=$(date +%s)
bash "$root/tools/build-windows.sh" "$windows_build" Release
built=$(date +%s)
echo "Windows build: $((built - started)) s"

# shellcheck source=windows/wine-run.sh
source "$root/tools/windows/wine-run.sh"

artefacts="$windows_build/kestrum"
bundle="$artefacts/Kestrum_artefacts/Release/VST3/Kestrum.vst3"
host_test="$artefacts/tests/host/KestrumHostTest_artefacts/Release/KestrumHostTest.exe"
linux_host_test="$(find "$linux_build/tests/host" -type f -name KestrumHostTest -perm -u+x | head -n 1)"

if [ -z "$linux_host_test" ]; then
    echo "No Linux host test under $linux_build/tests/host: build with tools/build.sh first" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrum-windows-tests-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Nothing but system DLLs beside the binaries: the MinGW runtime is linked in.
for binary in "$bundle/Contents/x86_64-win/Kestrum.vst3" "$host_test" "$artefacts"/Kestrum_artefacts/Release/Standalone/*.exe; do
    [ -f "$binary" ] || continue
    if x86_64-w64-mingw32-objdump -p "$binary" | grep -i 'DLL Name:' | grep -i -E 'libgcc|libstdc|libwinpthread'; then
        echo "$binary needs MinGW runtime DLLs" >&2
        exit 1
    fi
done

# The Linux plug-in renders the phrase; the Windows plug-in renders it again
# under Wine and compares. Both run the whole host test in one process, so the
# engine's per-thread random generator has the same history when the phrase
# starts.
xvfb-run -a -s "-screen 0 1280x1024x24" env KESTRUM_SOUND_OUT="$work/linux.wav" \
    "$linux_host_test" --gtest_brief=1
test -s "$work/linux.wav"

mkdir "$work/host-prefix"
kestrum_wine_run "$work/host-prefix" "$work/host-test.log" \
    KESTRUM_VST3_BUNDLE="$(winepath -w "$bundle" 2>/dev/null)" \
    KESTRUM_SOUND_REFERENCE="$(winepath -w "$work/linux.wav" 2>/dev/null)" \
    -- "$host_test"

grep -F 'Largest difference from the other build:' "$work/host-test.log"

# JUCE's assertions are logged through OutputDebugString, which Wine prints
# with its debugstr channel (see wine-run.sh): a logged one fails the run, as in
# the Linux tests.
if grep -F 'JUCE Assertion failure' "$work/host-test.log"; then
    echo "The Windows host test raised a JUCE assertion" >&2
    exit 1
fi

# The bank shared by several processes, through the Windows lock.
bash "$root/tools/windows/test-bank.sh" "$artefacts/tests/sharedbank/KestrumBankClient.exe"

# The standalone program, when the project has one; the picture of its MAIN
# page goes beside the build (docs/windows-main.png is one such picture).
program="$artefacts/Kestrum_artefacts/Release/Standalone/Kestrum.exe"
if [ -f "$program" ]; then
    bash "$root/tools/windows/test-program.sh" "$program" \
        "$artefacts/tests/windows/KestrumCrashInjector.exe" "$artefacts/tests/windows/KestrumCrashProbe.dll" \
        "$windows_build/windows-main.png"
fi

echo "Windows build and tests: $(($(date +%s) - started)) s"
