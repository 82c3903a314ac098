#!/usr/bin/env bash
# End-to-end test of the standalone program on a real audio server: a JACK
# server on the dummy backend, the test run's X display, a temporary HOME.
#   0. Without any audio device the program starts, shows its window and quits.
#   1. First start: output ports appear in JACK, the window shows, audio flows
#      (the organ's leakage hum, set in the program bank, sounds without keys);
#      the window is moved and closed with its own close button.
#   2. Kestrum.settings holds the five keys and the moved position.
#   3. Second start (the bank's first program now silent, the JACK device set as
#      the device panel stores it): the window opens where it was, the restored
#      state still sounds; SIGTERM ends it with the state saved again.
#   4. A fatal signal leaves CrashLog.txt.
# Usage: end-to-end.sh <path of the built Kestrum program>
set -uo pipefail

program="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: needs an X display (run under xvfb-run)"
    exit 77
fi

# Debian's interpreter (installed by tools/install-deps.sh); a version manager's
# shim in front of it on PATH costs seconds per call.
python="$(command -v /usr/bin/python3 || command -v python3)"

work="$(mktemp -d /tmp/kestrum-e2e-XXXXXX)"
server="kestrum-e2e-$$"
export HOME="$work/home"
export JACK_DEFAULT_SERVER="$server"
export JACK_NO_START_SERVER=1
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

app_pid=""
failures=0

cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -KILL "$app_pid" 2>/dev/null
    fi
    bash "$root/tools/jack-dummy-server.sh" stop "$server" "$work/jackd.pid"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

check() {
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# Polls a command for up to $1 seconds. The deadlines below are generous: a
# loaded machine may take many times longer than an idle one.
wait_until() {
    local seconds="$1"
    shift
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

ports_present() { jack_lsp 2>/dev/null | grep -qx "Kestrum:out_1" && jack_lsp 2>/dev/null | grep -qx "Kestrum:out_2"; }
main_window() { xdotool search --onlyvisible --name '^Kestrum$' 2>/dev/null | head -1; }
window_shown() { [ -n "$(main_window)" ]; }
# The shown window's id. A search fails now and then while other tests' windows
# on the same display come and go: it is tried again.
shown_window() {
    local end=$((SECONDS + 60)) id
    while [ $SECONDS -lt $end ]; do
        id="$(main_window)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# The program's exit status; one that has not ended by itself is killed first,
# so that a failed check does not leave the script waiting for it.
exit_status() {
    app_ended || kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid"
}
window_position() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^[XY]=//p' | paste -sd, -; }
window_at() { [ "$(window_position "$1")" = "$2" ]; }

start_app() {
    "$program" >"$work/app-$1.log" 2>&1 &
    app_pid=$!
    check "$1: output ports appear in JACK" wait_until 60 ports_present
    check "$1: the window is shown" wait_until 60 window_shown
}

# RMS of a recording of the program's two outputs (jack_rec connects to them).
recorded_rms() {
    rm -f "$work/out.wav"
    timeout 30 jack_rec -f "$work/out.wav" -d 1 -b 16 Kestrum:out_1 Kestrum:out_2 >/dev/null 2>&1
    "$python" - "$work/out.wav" <<'PY'
import sys, wave, struct, math
w = wave.open(sys.argv[1])
n = w.getnframes() * w.getnchannels()
samples = struct.unpack("<%dh" % n, w.readframes(w.getnframes()))
print("%.6f" % (math.sqrt(sum(s * s for s in samples) / max(1, n)) / 32768.0))
PY
}

# Records a second at a time until the outputs sound, for up to $1 seconds: the
# program's ports appear before its audio runs.
sounds_within() {
    local end=$((SECONDS + $1)) rms
    while [ $SECONDS -lt $end ]; do
        rms="$(recorded_rms)"
        echo "   output RMS: $rms"
        "$python" -c "import sys; sys.exit(0 if float('${rms:-0}') > 0.001 else 1)" && return 0
    done
    return 1
}

settings_file="$HOME/.config/Kestrum/Kestrum.settings"
bank_file="$HOME/.config/Qorvane/Kestrum/Kestrum.programs"

setting() {
    "$python" - "$settings_file" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for v in ET.parse(sys.argv[1]).getroot().iter("VALUE"):
    if v.get("name") == sys.argv[2]:
        print(v.get("val") if v.get("val") is not None else ET.tostring(v[0], encoding="unicode") if len(v) else "")
        sys.exit(0)
sys.exit(1)
PY
}

has_setting() { setting "$1" >/dev/null; }

bash "$root/tools/jack-dummy-server.sh" start "$server" "$work/jackd.pid" || exit 1

# The bank the program finds on its first start: the factory bank with the
# leakage hum turned up, so the organ sounds without a key.
mkdir -p "$(dirname "$bank_file")"
sed 's/\(ID="sld_Leakage" Name="Leakage Level" Value="\)0.0"/\11.0"/' "$root/resources/FactoryBank.xml" >"$bank_file"

#--- 0. No audio device at all: the program still starts and ends cleanly ------
JACK_DEFAULT_SERVER="$server-absent" "$program" >"$work/app-no-device.log" 2>&1 &
app_pid=$!
check "no device: the window is shown" wait_until 60 window_shown
sleep 0.5 # nothing to wait for: it must simply stay up a while without a device
check "no device: still running" kill -0 "$app_pid"
kill -TERM "$app_pid"
check "no device: SIGTERM ends the program" wait_until 60 app_ended
exit_status
check "no device: exit status 0" test $? -eq 0
rm -f "$settings_file"

#--- 1. First start, closed by its close button --------------------------------
start_app "first start"
check "first start: audio flows from its outputs" sounds_within 60

window="$(shown_window)"
xdotool windowmove --sync "$window" 200 150 >/dev/null 2>&1
# The program hears of the move before the click below: X delivers events in order.
check "first start: the window is moved" wait_until 60 window_at "$window" "200,150"
read -r width < <(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
# JUCE's own title bar: the close button is the rightmost one, 20 px square
# and 5 px from the right edge, with the window's 1-px frame around it all.
xdotool mousemove --window "$window" $((width - 15)) 13 click 1
check "first start: the close button ends the program" wait_until 60 app_ended
exit_status
check "first start: exit status 0" test $? -eq 0

#--- 2. What the first run left ------------------------------------------------
check "Kestrum.settings written" test -f "$settings_file"
for key in audioSetup shouldMuteInput filterState windowX windowY; do
    check "Kestrum.settings holds $key" has_setting "$key"
done
check "windowX is where the window was moved" test "$(setting windowX)" = "200"
check "windowY is where the window was moved" test "$(setting windowY)" = "150"
check "shouldMuteInput is on" test "$(setting shouldMuteInput)" = "1"
first_state="$(setting filterState)"
check "filterState is JUCE's base64 form of a state blob" test -n "$first_state"

#--- 3. Second start, ended by SIGTERM -----------------------------------------
# The bank's programs fall silent: only the restored state can still sound.
sed -i 's/\(ID="sld_Leakage" Name="Leakage Level" Value="\)1.0"/\10.0"/' "$bank_file"
# The JACK device as the device panel stores it.
"$python" - "$settings_file" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
for v in tree.getroot().iter("VALUE"):
    if v.get("name") == "audioSetup":
        v.attrib.pop("val", None)
        for c in list(v):
            v.remove(c)
        ET.SubElement(v, "DEVICESETUP", deviceType="JACK", audioOutputDeviceName="system")
tree.write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
PY

start_app "second start"
window="$(shown_window)"
position="$(window_position "$window")"
check "second start: the window opens where it was closed ($position)" test "$position" = "200,150"
check "second start: the restored state sounds" sounds_within 60

kill -TERM "$app_pid"
check "SIGTERM ends the program" wait_until 60 app_ended
exit_status
check "SIGTERM: exit status 0" test $? -eq 0
check "SIGTERM: filterState saved, the same state as restored" test "$(setting filterState)" = "$first_state"
check "SIGTERM: windowX kept" test "$(setting windowX)" = "200"
check "audioSetup names the JACK device" bash -c "grep -q 'deviceType=\"JACK\"' '$settings_file'"

#--- 4. A fatal signal leaves the crash log -------------------------------------
start_app "third start"
kill -SEGV "$app_pid"
check "a fatal signal ends the program" wait_until 60 app_ended
crash_log="$HOME/.config/Qorvane/Kestrum/CrashLog.txt"
check "a crash leaves CrashLog.txt" test -f "$crash_log"
check "CrashLog.txt starts with its time line" bash -c "head -1 '$crash_log' | grep -q '^Stack trace recorded on '"

for log in "$work"/app-*.log; do
    if grep -q "JUCE Assertion failure" "$log"; then
        fail "JUCE assertion in $(basename "$log")"
        cat "$log"
    fi
done

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
