#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz (clang, address and undefined-
# behaviour sanitizers) in their own build folder and runs each for the given
# number of seconds, as many at once as there are jobs.
# Usage: tools/run-fuzzers.sh [seconds-per-fuzzer]   (default 60; 0 skips the fuzzers)
# KESTRUM_JOBS limits parallel compile jobs and fuzzers (default: all cores);
# KESTRUM_FUZZ_BUILD_DIR sets the build folder (default: build-fuzz).
# A crash, hang or sanitizer report fails the run; the input that caused it is
# left in the build folder (crash-*, timeout-*, leak-*) and named in the log.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build_dir="${KESTRUM_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${KESTRUM_JOBS:-$(nproc)}"
fuzzers=(StateBlob BankFile GlobalSettings StandaloneSettings HtmlPage MidiBlock)

if [ "$seconds" -le 0 ]; then
    echo "Fuzzers skipped (0 seconds)."
    exit 0
fi

bash "$root/tools/install-deps.sh"

source "$root/tools/ccache-env.sh"

start=$(date +%s)
# A configuration of its own: -O1 compiles JUCE much faster than -O2 and still
# runs the harnesses at a good pace; line tables give readable stack traces.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Fuzz \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    -DKESTRUM_BUILD_FUZZERS=ON -DKESTRUM_BUILD_TESTS=OFF -DKESTRUM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target KestrumFuzzers
echo "Fuzzers built in $(( $(date +%s) - start )) s"

# Each fuzzer's working corpus: the committed seeds plus the project's own files.
corpus_of() { echo "$build_dir/corpus/$1"; }
for name in "${fuzzers[@]}"; do
    mkdir -p "$(corpus_of "$name")"
done
cp "$root"/tests/fuzz/corpus/state/* "$(corpus_of StateBlob)/"
cp "$root"/tests/fuzz/corpus/bank/* "$root/resources/FactoryBank.xml" "$(corpus_of BankFile)/"
cp "$root"/tests/fuzz/corpus/globals/* "$(corpus_of GlobalSettings)/"
cp "$root"/tests/fuzz/corpus/settings/* "$(corpus_of StandaloneSettings)/"
cp "$root"/tests/fuzz/corpus/html/* "$root/resources/help.htm" "$(corpus_of HtmlPage)/"
cp "$root"/tests/fuzz/corpus/midi/* "$(corpus_of MidiBlock)/"

run_one() {
    local name="$1"
    local log="$build_dir/Fuzz$name.log"
    (cd "$build_dir" && "$build_dir/tests/fuzz/Fuzz$name" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build_dir/Fuzz$name-" \
        "$(corpus_of "$name")") >"$log" 2>&1
    local rc=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    if [ "$rc" -eq 0 ]; then
        echo "Fuzz$name: ok, $runs runs in $seconds s ($(( runs / (seconds > 0 ? seconds : 1) )) per second)"
    else
        echo "Fuzz$name: FAILED (exit $rc), see $log"
        grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$log" | head -20
    fi
    return $rc
}
export -f run_one corpus_of
export build_dir seconds

status=0
printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || status=1

[ "$status" -eq 0 ] && echo "All fuzzers ran clean." || echo "A fuzzer found a fault."
exit "$status"
