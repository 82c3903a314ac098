#!/usr/bin/env bash
# Remakes every picture in resources/ and the MAIN page preview docs/main-preview.png
# with the artwork generator (tools/artwork). Usage: tools/make-artwork.sh [build-dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

bash "$root/tools/install-deps.sh"

# The pictures are lettered in these fonts, read by file.
fonts=(fonts-urw-base35 fonts-dejavu-core)
missing=()
for p in "${fonts[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

source "$root/tools/ccache-env.sh"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target KestrumArtwork --parallel "$(nproc)"

generator="$(find "$build_dir/tools/KestrumArtwork_artefacts" -type f -name KestrumArtwork -perm -u+x | head -n 1)"
"$generator" "$root/resources" "$root/docs/main-preview.png"
