#!/usr/bin/env bash
# Builds the standalone program Kestrum (Release) and starts it. Arguments are
# passed on to the program. It needs a display; audio goes through JACK when a
# JACK server runs, else ALSA, and without any audio device the program still
# starts and says so on its DEVICE SETTINGS page.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTRUM_BUILD_DIR:-$root/build-release}"

bash "$root/tools/build.sh" "$build_dir" Release Kestrum_Standalone Kestrum_VST3

program="$build_dir/Kestrum_artefacts/Release/Standalone/Kestrum"
echo "The VST3 plug-in is at: $build_dir/Kestrum_artefacts/Release/VST3/Kestrum.vst3"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: Kestrum is built at $program; start it from a desktop session."
    exit 1
fi

exec "$program" "$@"
