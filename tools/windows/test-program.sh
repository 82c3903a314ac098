#!/usr/bin/env bash
# Tests the Windows Kestrum.exe under Wine on a virtual X server:
#  - its resources (version, icon groups, manifest) read back by check-resources.py;
#  - it starts in a fresh Wine prefix, shows its window, and ends through a
#    close request (WM_CLOSE, as the title bar's close button sends it);
#  - its settings file appears under the Wine user's application-data folder
#    with the keys of the standalone program, the processor's global settings
#    beside it under the maker's folder, and no crash log.
# With a second argument it also saves a picture of the freshly opened window
# (the MAIN page): under Wine 8 without a window manager only the first paint
# of a window reaches the screen.
# Usage: tools/windows/test-program.sh <Kestrum.exe> [screenshot.png]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="$(realpath "$1")"
screenshot="${2:-}"

fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 "$here/check-resources.py" "$exe"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrum-program-XXXXXX")"
xvfb_pid=""
program_pid=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all,+debugstr WINEDLLOVERRIDES="mscoree,mshtml="

cleanup()
{
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, so the picture can be taken from it.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# The deadlines below are generous: a loaded machine may take many times longer than an idle one.
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# Wine offers Windows audio devices only when ALSA has a default device: a null one.
mkdir -p "$work/home"
printf 'pcm.!default { type null }\n' > "$work/home/.asoundrc"
export HOME="$work/home"

mkdir -p "$WINEPREFIX"
WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
wineserver -w

wine "$exe" > "$work/program.log" 2>&1 &
program_pid=$!

window=""
for _ in $(seq 120); do
    window="$(xdotool search --onlyvisible --name '^Kestrum$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log"; fail "Kestrum.exe ended before it showed a window"; }
    sleep 0.5
done
[ -n "$window" ] || fail "no window titled Kestrum appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window: ${WIDTH}x${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -ge 1024 ] && [ "$HEIGHT" -ge 512 ] || fail "the window is smaller than the editor (${WIDTH}x${HEIGHT})"

# The window's picture, once its first paint is on the screen: the editor in its
# lower half shows many colours, an unpainted window one or two.
window_picture() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT"; }
colours_below_middle() { window_picture | pnmcut -top $((HEIGHT / 2)) | ppmhist -noheader 2>/dev/null | wc -l; }
painted=""
for _ in $(seq 120); do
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
status=0
for _ in $(seq 120); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$program_pid" 2>/dev/null && fail "Kestrum.exe did not end after the close request"
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || { cat "$work/program.log"; fail "Kestrum.exe ended with status $status"; }

appdata="$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n 1)"
settings="$appdata/Kestrum/Kestrum.settings"
[ -f "$settings" ] || fail "no settings file at $settings"
for key in audioSetup shouldMuteInput filterState windowX windowY; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings file lacks \"$key\""
done
echo "settings file: ${settings#"$WINEPREFIX/"} with audioSetup, shouldMuteInput, filterState, windowX, windowY"
grep -o 'name="audioSetup"[^/]*' "$settings" | cut -c 1-200 || true

[ -f "$appdata/Qorvane/Kestrum/Kestrum.globals" ] || fail "no global settings under Qorvane/Kestrum"
[ ! -e "$appdata/Qorvane/Kestrum/CrashLog.txt" ] || fail "a crash log was written"
# JUCE's logger (and with it a logged assertion) reaches Wine's debugstr channel.
if grep -F 'JUCE Assertion failure' "$work/program.log"; then fail "Kestrum.exe raised a JUCE assertion"; fi
echo "Kestrum.exe under Wine: OK"
