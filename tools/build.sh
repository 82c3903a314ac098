#!/usr/bin/env bash
# Configures and builds Kestrum. Usage: tools/build.sh [build-dir] [build-type] [target...]
# (every target when none is named)
# KESTRUM_JOBS limits the number of parallel compile jobs (default: all cores).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
build_type="${2:-RelWithDebInfo}"
targets=("${@:3}")

bash "$root/tools/install-deps.sh"

source "$root/tools/ccache-env.sh"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build_dir" ${targets[@]+--target "${targets[@]}"} --parallel "${KESTRUM_JOBS:-$(nproc)}"
