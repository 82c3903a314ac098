#!/usr/bin/env bash
# Tests the program bank of the Windows build under Wine, as processes of its
# own share it: KestrumBankClient.exe (tests/sharedbank) is the real processor
# and bank on the Wine user's application-data folder, in one fresh prefix.
#  - one process stores three programs: each store reports its index, the
#    bank holds them, the backup holds the bank as it was before the last
#    store, and the lock file Kestrum.programs.lock lies empty beside them;
#  - two processes released together store five programs each: all ten are in
#    the bank;
#  - while a process holds the bank's lock, a store in another fails after
#    waiting; once the holder is killed, the next store succeeds.
# Usage: tools/windows/test-bank.sh <KestrumBankClient.exe>
set -euo pipefail

# JUCE's message window needs a display: the test runs on a virtual one.
if [ -z "${KESTRUM_BANK_TEST_DISPLAY:-}" ]; then
    exec env KESTRUM_BANK_TEST_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

client="$(realpath "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrum-bank-XXXXXX")"
holder_pid=""

export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all,+debugstr WINEDLLOVERRIDES="mscoree,mshtml="

fail() { echo "FAIL: $*" >&2; exit 1; }

cleanup()
{
    [ -z "$holder_pid" ] || kill -9 "$holder_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$WINEPREFIX"
WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
wineserver -w

# client <log> <go file or -> <command> [arguments]: runs the client, its
# output (without carriage returns) in <log>.
client()
{
    local log="$1"
    shift
    wine "$client" "$@" 2>&1 | tr -d '\r' > "$log"
}

check_log()
{
    grep -qx done "$1" || { cat "$1"; fail "the client did not finish ($1)"; }
    if grep -F 'JUCE Assertion failure' "$1"; then fail "the client raised a JUCE assertion"; fi
}

# --- One process stores --------------------------------------------------------
client "$work/single.log" - store Wine 3
check_log "$work/single.log"
for i in 1 2 3; do
    grep -qx "stored Wine-$i $((4 + i))" "$work/single.log" || { cat "$work/single.log"; fail "store Wine-$i"; }
done
bank="$(winepath -u "$(sed -n 's/^bank //p' "$work/single.log")" 2>/dev/null)"
[ -f "$bank" ] || fail "no bank at $bank"
echo "bank: ${bank#"$WINEPREFIX/"}"

# programs <file>: the names of a bank file's programs, one per line, by id.
programs()
{
    /usr/bin/python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for p in sorted(root.findall("Program"), key=lambda p: int(p.get("ID"))):
    print(p.get("Name"))
EOF
}

programs "$bank" > "$work/bank.txt"
programs "$bank.bak" > "$work/backup.txt"
[ "$(tail -n 3 "$work/bank.txt" | tr '\n' ' ')" = "Wine-1 Wine-2 Wine-3 " ] || { cat "$work/bank.txt"; fail "the bank lacks the stored programs"; }
head -n -1 "$work/bank.txt" | cmp -s - "$work/backup.txt" || { cat "$work/backup.txt"; fail "the backup is not the bank before the last store"; }
[ -f "$bank.lock" ] && [ ! -s "$bank.lock" ] || fail "no empty lock file beside the bank"
echo "one process: 3 stores in the bank, the backup one store behind, the lock file beside them"

# --- Two processes store at once -------------------------------------------------
go="$work/go"
go_windows="$(winepath -w "$go" 2>/dev/null)"
client "$work/a.log" "$go_windows" store A 5 &
a_pid=$!
client "$work/b.log" "$go_windows" store B 5 &
b_pid=$!
for _ in $(seq 1200); do
    [ "$(find "$work" -maxdepth 1 -name 'go.ready-*' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
touch "$go"
wait "$a_pid" || true
wait "$b_pid" || true
for name in a b; do
    check_log "$work/$name.log"
done
programs "$bank" > "$work/bank.txt"
for prefix in A B; do
    for i in 1 2 3 4 5; do
        grep -qE "^stored $prefix-$i [0-9]+$" "$work/${prefix,,}.log" || { cat "$work/${prefix,,}.log"; fail "store $prefix-$i failed"; }
        grep -qx "$prefix-$i" "$work/bank.txt" || fail "$prefix-$i was reported stored and is not in the bank"
    done
done
[ "$(wc -l < "$work/bank.txt")" -eq 18 ] || { cat "$work/bank.txt"; fail "the bank does not hold 5 + 3 + 10 programs"; }
echo "two processes at once: 10 stores, all in the bank"

# --- A holder killed -------------------------------------------------------------
rm -f "$go".*
wine "$client" "$go_windows" hold > "$work/holder.log" 2>&1 &
holder_pid=$!
for _ in $(seq 1200); do [ -e "$go.held" ] && break; sleep 0.1; done
[ -e "$go.held" ] || { cat "$work/holder.log"; fail "the holder did not take the lock"; }

before="$(md5sum < "$bank")"
client "$work/held.log" - store Held 1
check_log "$work/held.log"
grep -qx "stored Held-1 -1" "$work/held.log" || { cat "$work/held.log"; fail "a store went through while another process held the lock"; }
[ "$(md5sum < "$bank")" = "$before" ] || fail "the failed store changed the bank"

kill -9 "$holder_pid"
wait "$holder_pid" 2>/dev/null || true
holder_pid=""
client "$work/after.log" - store After 1
check_log "$work/after.log"
grep -qx "stored After-1 18" "$work/after.log" || { cat "$work/after.log"; fail "the store after the holder was killed failed"; }
echo "a holder killed: the store while it held failed and changed nothing, the next one succeeded"
echo "the bank under Wine: OK"
