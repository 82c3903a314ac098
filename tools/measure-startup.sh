#!/usr/bin/env bash
# Measures the standalone program's start-up: from launch to a shown window
# whose outputs are in the JACK graph (device open, processor playing), on a
# JACK dummy server and a virtual X display, with a fresh HOME for the first
# start and the kept HOME for the starts after it.
# Usage: tools/measure-startup.sh [build-dir] [runs]   (default: build-release, 10)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build-release}"
runs="${2:-10}"

if [ -z "${INSIDE_XVFB:-}" ]; then
    build_type=Release
    [ "$(basename "$build_dir")" = "build" ] && build_type=RelWithDebInfo
    bash "$root/tools/build.sh" "$build_dir" "$build_type" Kestrum_Standalone >/dev/null
    INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build_dir" "$runs"
fi

program="$(find "$build_dir/Kestrum_artefacts" -path '*Standalone/Kestrum' -type f | head -1)"
work="$(mktemp -d /tmp/kestrum-startup-XXXXXX)"
server="kestrum-startup-$$"
export JACK_DEFAULT_SERVER="$server" HOME="$work/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
trap 'bash "$root/tools/jack-dummy-server.sh" stop "$server" "$work/jackd.pid"; rm -rf "$work"' EXIT
bash "$root/tools/jack-dummy-server.sh" start "$server" "$work/jackd.pid" >/dev/null

# The probes cost time themselves (jack_lsp opens a JACK client, ~0.1 s on a
# loaded machine): the cheap window probe (xwininfo) runs first, and the ports
# are asked for only once the window is viewable; they appear before it.
window_viewable() {
    local id
    id="$(xwininfo -root -tree 2>/dev/null | awk '/"Kestrum": \("Kestrum"/ { print $1; exit }')"
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"
}

ready() {
    window_viewable && jack_lsp 2>/dev/null | grep -qx "Kestrum:out_2"
}

times=()
for i in $(seq 0 "$runs"); do
    start=$(date +%s%N)
    "$program" >/dev/null 2>&1 &
    pid=$!
    until ready; do
        sleep 0.02 # leaves the X server and the JACK server to the program
        if [ $(( ($(date +%s%N) - start) / 1000000 )) -gt 20000 ]; then
            echo "run $i: not ready after 20 s" >&2
            kill -KILL "$pid"
            exit 1
        fi
    done
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    kill -TERM "$pid"
    wait "$pid" || true
    if [ "$i" -eq 0 ]; then
        echo "first start (fresh HOME: factory bank written): ${ms} ms"
    else
        times+=("$ms")
    fi
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
count=${#sorted[@]}
echo "later starts ($count runs): median ${sorted[$((count / 2))]} ms, min ${sorted[0]} ms, max ${sorted[$((count - 1))]} ms"
echo "(launch to a shown window with its outputs in the JACK graph; target under 1000 ms)"
