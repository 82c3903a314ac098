#!/usr/bin/env bash
# Tests the Windows Kestrum.exe under Wine on a virtual X server:
#  - its resources (version, icon groups, manifest) read back by check-resources.py;
#  - it starts in a fresh Wine prefix, shows its window, and ends through a
#    close request (WM_CLOSE, as the title bar's close button sends it);
#  - its settings file appears under the Wine user's application-data folder
#    with the keys of the standalone program, the processor's global settings
#    beside it under the maker's folder, and no crash log;
#  - started again in another fresh prefix, it is made to crash from outside:
#    KestrumCrashInjector.exe loads KestrumCrashProbe.dll into it, and the
#    program's main thread faults in the probe's window procedure, called from
#    the program's message loop. The program ends, and its crash log under the
#    maker's folder holds the heading and the call stack of the faulting thread
#    (check-crash-log.py).
# With a fourth argument it also saves a picture of the freshly opened window
# (the MAIN page): under Wine 8 without a window manager only the first paint
# of a window reaches the screen.
# Usage: tools/windows/test-program.sh <Kestrum.exe> <KestrumCrashInjector.exe> <KestrumCrashProbe.dll> [screenshot.png]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="$(realpath "$1")"
injector="$(realpath "$2")"
probe="$(realpath "$3")"
screenshot="${4:-}"

fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 "$here/check-resources.py" "$exe"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrum-program-XXXXXX")"
xvfb_pid=""
program_pid=""
export WINEDEBUG=-all,+debugstr WINEDLLOVERRIDES="mscoree,mshtml="

cleanup()
{
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    local prefix
    for prefix in "$work"/*-prefix; do
        [ -d "$prefix" ] || continue
        WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
        WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
    done
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, so the picture can be taken from it.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# The deadlines below are generous: a loaded machine may take many times longer than an idle one.
for _ in $(seq 1200); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# Wine offers Windows audio devices only when ALSA has a default device: a null one.
mkdir -p "$work/home"
printf 'pcm.!default { type null }\n' > "$work/home/.asoundrc"
export HOME="$work/home"

# start_program <run>: starts Kestrum.exe in the fresh Wine prefix
# $work/<run>-prefix, its output going to $work/<run>.log, and waits for its
# window (sets program_pid, program_log, window, WIDTH, HEIGHT, X, Y).
start_program()
{
    export WINEPREFIX="$work/$1-prefix"
    program_log="$work/$1.log"
    mkdir -p "$WINEPREFIX"
    WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
    wineserver -w

    wine "$exe" > "$program_log" 2>&1 &
    program_pid=$!

    window=""
    for _ in $(seq 600); do
        window="$(xdotool search --onlyvisible --name '^Kestrum$' 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        kill -0 "$program_pid" 2>/dev/null || { cat "$program_log"; fail "Kestrum.exe ended before it showed a window"; }
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window titled Kestrum appeared"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# wait_for_program_end <what>: waits up to three minutes for Kestrum.exe to end
# (sets program_status).
wait_for_program_end()
{
    for _ in $(seq 360); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -0 "$program_pid" 2>/dev/null && fail "Kestrum.exe did not end $1"
    program_status=0
    wait "$program_pid" || program_status=$?
    program_pid=""
}

# JUCE's logger (and with it a logged assertion) reaches Wine's debugstr channel.
check_no_assertion()
{
    if grep -F 'JUCE Assertion failure' "$program_log"; then fail "Kestrum.exe raised a JUCE assertion"; fi
}

application_data() { find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n 1; }

# --- A run that ends on a close request --------------------------------------
start_program close
echo "window: ${WIDTH}x${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -ge 1024 ] && [ "$HEIGHT" -ge 512 ] || fail "the window is smaller than the editor (${WIDTH}x${HEIGHT})"

# The window's picture, once its first paint is on the screen: the editor in its
# lower half shows many colours, an unpainted window one or two.
window_picture() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT"; }
colours_below_middle() { window_picture | pnmcut -top $((HEIGHT / 2)) | ppmhist -noheader 2>/dev/null | wc -l; }
painted=""
for _ in $(seq 600); do
    [ "$(colours_below_middle)" -gt 64 ] && { painted=yes; break; }
    sleep 0.5
done
[ -n "$painted" ] || fail "the window was not painted"
if [ -n "$screenshot" ]; then
    window_picture | pnmtopng > "$screenshot"
    echo "picture: $screenshot"
fi

# The close request; the program saves its settings and ends by itself.
wine taskkill /IM Kestrum.exe > /dev/null 2>&1 || true
wait_for_program_end "after the close request"
[ "$program_status" -eq 0 ] || { cat "$program_log"; fail "Kestrum.exe ended with status $program_status"; }

appdata="$(application_data)"
settings="$appdata/Kestrum/Kestrum.settings"
[ -f "$settings" ] || fail "no settings file at $settings"
for key in audioSetup shouldMuteInput filterState windowX windowY; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings file lacks \"$key\""
done
echo "settings file: ${settings#"$WINEPREFIX/"} with audioSetup, shouldMuteInput, filterState, windowX, windowY"
grep -o 'name="audioSetup"[^/]*' "$settings" | cut -c 1-200 || true

[ -f "$appdata/Qorvane/Kestrum/Kestrum.globals" ] || fail "no global settings under Qorvane/Kestrum"
[ ! -e "$appdata/Qorvane/Kestrum/CrashLog.txt" ] || fail "a crash log was written"
check_no_assertion
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

# --- A run that crashes ------------------------------------------------------
start_program crash
wine "$injector" "$(winepath -w "$probe" 2>/dev/null)" > "$work/injector.log" 2>&1 \
    || { cat "$work/injector.log" "$program_log"; fail "KestrumCrashInjector.exe failed"; }
cat "$work/injector.log"
wait_for_program_end "after the crash"
echo "Kestrum.exe ended after the crash with status $program_status"

crash_log="$(application_data)/Qorvane/Kestrum/CrashLog.txt"
[ -f "$crash_log" ] || { cat "$program_log"; fail "no crash log at $crash_log"; }
echo "crash log: ${crash_log#"$WINEPREFIX/"}"
/usr/bin/python3 "$here/check-crash-log.py" "$crash_log" || fail "the crash log is not as expected"
check_no_assertion
echo "Kestrum.exe under Wine: OK"
