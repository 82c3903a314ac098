#!/usr/bin/env bash
# Builds the ThreadSanitizer stress program in a build folder of its own and
# runs it for the given number of seconds (default 45): an audio thread renders
# blocks with MIDI notes, control and program changes while the message thread
# stores, deletes and loads programs, restores the factory bank and sets and
# gets the state. Fails when ThreadSanitizer reports anything, or when the
# program's own checks fail.
# Usage: tools/run-tsan-stress.sh [seconds]   (default 45; 0 skips the run)
# KESTRUM_JOBS limits parallel compile jobs (default: all cores);
# KESTRUM_TSAN_BUILD_DIR sets the build folder (default: build-tsan).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-45}"
build_dir="${KESTRUM_TSAN_BUILD_DIR:-$root/build-tsan}"

if [ "$seconds" -le 0 ]; then
    echo "ThreadSanitizer stress run skipped (0 seconds)."
    exit 0
fi

bash "$root/tools/install-deps.sh"

source "$root/tools/ccache-env.sh"

start=$(date +%s)
# A configuration of its own: -O1 compiles JUCE much faster than -O2, which the
# stress run does not need; line tables give readable reports.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Tsan \
    -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" \
    -DKESTRUM_TSAN=ON -DKESTRUM_BUILD_TESTS=OFF -DKESTRUM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target KestrumTsanStress --parallel "${KESTRUM_JOBS:-$(nproc)}"
echo "Stress program built in $(( $(date +%s) - start )) s"

# Each report also fails the run through ThreadSanitizer's exit code (66).
export TSAN_OPTIONS="suppressions=$root/tools/tsan-suppressions.txt history_size=4 second_deadlock_stack=1 exitcode=66 ${TSAN_OPTIONS:-}"

log="$build_dir/tsan-stress.log"
status=0
# The address space layout that ThreadSanitizer needs is not granted with
# high-entropy ASLR on some kernels; setarch -R runs the program without it.
setarch "$(uname -m)" -R xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build_dir/KestrumTsanStress" "$seconds" >"$log" 2>&1 || status=$?

cat "$log"

if grep -q "WARNING: ThreadSanitizer" "$log"; then
    echo "ThreadSanitizer stress run: races reported (see above)" >&2
    exit 1
fi

if [ "$status" -ne 0 ]; then
    echo "ThreadSanitizer stress run failed with status $status" >&2
    exit "$status"
fi

echo "ThreadSanitizer stress run: no race in ${seconds} s"
