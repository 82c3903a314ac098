#!/usr/bin/env bash
# Renders the editor's pages, the save overlay, a dialog and the about screen to docs/*.png
# with the screenshot tool (tools/screenshots), under a virtual X server.
# Usage: tools/make-screenshots.sh [build-dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

bash "$root/tools/install-deps.sh"

source "$root/tools/ccache-env.sh"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target KestrumScreenshots --parallel "${KESTRUM_JOBS:-$(nproc)}"

xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/tools/KestrumScreenshots" "$root/docs"
