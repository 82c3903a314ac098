#!/usr/bin/env bash
# Renders the standalone program's DEVICE SETTINGS page on a JACK dummy device
# to docs/device-settings.png, by running the page's test with
# KESTRUM_SCREENSHOT_DIR set, under a virtual X server.
# Usage: tools/make-device-screenshot.sh [build-dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target KestrumStandaloneTests --parallel "${KESTRUM_JOBS:-$(nproc)}"

server="kestrum-screenshot-$$"
pid_file="$(mktemp -u /tmp/kestrum-screenshot-jackd-XXXXXX.pid)"
trap 'bash "$root/tools/jack-dummy-server.sh" stop "$server" "$pid_file"' EXIT
bash "$root/tools/jack-dummy-server.sh" start "$server" "$pid_file"

JACK_DEFAULT_SERVER="$server" KESTRUM_SCREENSHOT_DIR="$root/docs" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build_dir/tests/standalone/KestrumStandaloneTests" \
    --gtest_filter='DeviceSettingsPageTest.TheDevicePageHoldsThePanelInAViewportAndItsCloseButtonLeadsBackToMain'

echo "Wrote $root/docs/device-settings.png"
