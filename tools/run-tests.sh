#!/usr/bin/env bash
# Builds everything and runs every test (under a virtual X server).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTRUM_BUILD_DIR:-$root/build}"

bash "$root/tools/build.sh" "$build_dir" RelWithDebInfo

bash "$root/tools/run-fuzzers.sh" "${KESTRUM_FUZZ_SECONDS:-20}"
bash "$root/tools/run-tsan-stress.sh" "${KESTRUM_TSAN_SECONDS:-45}"
bash "$root/tools/run-windows-tests.sh" "$build_dir"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$(nproc)" "$@"
