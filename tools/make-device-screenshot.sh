#!/usr/bin/env bash
# Renders the standalone program's DEVICE SETTINGS page with no audio device open
# (the line that says so above the device controls) to docs/device-settings.png,
# by running the page's test with KESTRUM_SCREENSHOT_DIR set, under a virtual X
# server. The test runs the program's holder on a JACK dummy server and closes
# its device.
# Usage: tools/make-device-screenshot.sh [build-dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

bash "$root/tools/build.sh" "$build_dir" RelWithDebInfo KestrumStandaloneTests

server="kestrum-screenshot-$$"
pid_file="$(mktemp -u /tmp/kestrum-screenshot-jackd-XXXXXX.pid)"
trap 'bash "$root/tools/jack-dummy-server.sh" stop "$server" "$pid_file"' EXIT
bash "$root/tools/jack-dummy-server.sh" start "$server" "$pid_file"

JACK_DEFAULT_SERVER="$server" KESTRUM_SCREENSHOT_DIR="$root/docs" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build_dir/tests/standalone/KestrumStandaloneTests" \
    --gtest_filter='DeviceSettingsPageTest.WithNoDeviceOpenItsLineStandsClearOfTheCloseButtonAtEverySize'

echo "Wrote $root/docs/device-settings.png"
