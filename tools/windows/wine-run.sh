# Sourced by the Windows test scripts: runs one Windows program under Wine on a
# virtual X server, in a Wine prefix of its own that is removed afterwards.
#
# kestrum_wine_run <prefix> <log> [NAME=value ...] -- <program.exe> [arguments ...]
# Makes the Wine prefix in the empty folder <prefix> (the caller removes it, and
# may look at the files the program left there first), passes the environment
# settings to the program, copies its output to <log> and to stdout, ends the
# prefix's wineserver after the run (a server left running breaks JUCE's
# display set-up in the next run) and returns the program's exit status.
# Wine's debugstr channel is on, so what the program logs through
# OutputDebugString (JUCE's logger, and with it logged assertions) is in <log>.

kestrum_wine_run()
{
    local prefix="$1" log="$2"
    shift 2
    local settings=()
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        settings+=("$1")
        shift
    done
    shift

    local status=0
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" wineserver -w

    env WINEPREFIX="$prefix" WINEDEBUG=-all,+debugstr WINEDLLOVERRIDES="mscoree,mshtml=" "${settings[@]}" \
        xvfb-run -a -s "-screen 0 1280x1024x24" wine "$@" 2>&1 | tee "$log" || status=$?

    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
    return "$status"
}
