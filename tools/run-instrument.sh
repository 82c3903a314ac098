#!/usr/bin/env bash
# Builds Kestrum (Release) and starts the instrument.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTRUM_BUILD_DIR:-$root/build-release}"

bash "$root/tools/build.sh" "$build_dir" Release

bundle="$build_dir/Kestrum_artefacts/Release/VST3/Kestrum.vst3"
standalone="$build_dir/Kestrum_artefacts/Release/Standalone/Kestrum"

if [ -x "$standalone" ]; then
    exec "$standalone" "$@"
fi

echo "The standalone application is not built yet."
echo "The VST3 plug-in is at: $bundle"
echo "Copy it to ~/.vst3/ (or point your host at it) to play Kestrum."
