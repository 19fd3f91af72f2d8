#!/usr/bin/env bash
# Builds the tests with JUCE's assertions on (a Debug build in build-debug/) and runs the tests that
# need no host, in parallel shards, each on a display of its own. Fails when a test fails or any JUCE
# assertion fires, and lists each assertion with the test that was running. Extra arguments go to
# vorn-tests (for example --gtest_filter=...; the default leaves out the long sound tables).
# VORN_JOBS: how many shards, and build jobs unless CMAKE_BUILD_PARALLEL_LEVEL says (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VORN_DEBUG_BUILD:-build-debug}
jobs=${VORN_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_BENCH=OFF
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs} cmake --build "$build" --target vorn-tests

# The long sound tables (label dsp-slow in tests/CMakeLists.txt: every factory preset on every instruction
# set, the golden table, the big response tables) check numbers, not JUCE's rules, and take most of a
# Debug run; the Release run holds them.
slow=$(cat "$build/tests/dsp-slow.filter")
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--gtest_filter="-$slow")

logs="$build/vorn-tests-logs"
rm -rf "$logs"
mkdir -p "$logs"
pids=()
for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
        bash tests/with_display.sh "$build/tests/vorn-tests" "${args[@]}" >"$logs/$shard.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
done
log="$build/vorn-tests.log"
cat "$logs"/*.log >"$log"
grep -h '^\[  PASSED  \]\|^\[  FAILED  \]' "$logs"/*.log | sort | uniq -c
if [ "$status" -ne 0 ]; then
    echo "failed tests:"
    grep -h '^\[  FAILED  \] .*(' "$log" || true
fi
if grep -q 'JUCE Assertion failure' "$log"; then
    echo "JUCE assertions (count, test, place):"
    awk '/^\[ RUN      \]/ { test = $4 } /JUCE Assertion failure/ { print test ": " $NF }' "$log" | sort | uniq -c
    status=1
fi
exit $status
