#!/usr/bin/env bash
# Builds the tests with JUCE's assertions on (a Debug build in build-debug/) and runs the tests that
# need no host. Fails when a test fails or any JUCE assertion fires, and lists each assertion with the
# test that was running. Extra arguments go to vorn-tests (for example --gtest_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VORN_DEBUG_BUILD:-build-debug}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_BENCH=OFF
cmake --build "$build" --target vorn-tests

log="$build/vorn-tests.log"
status=0
xvfb-run -a "$build/tests/vorn-tests" "$@" >"$log" 2>&1 || status=$?
tail -n 3 "$log"
if grep -q 'JUCE Assertion failure' "$log"; then
    echo "JUCE assertions (count, test, place):"
    awk '/^\[ RUN      \]/ { test = $4 } /JUCE Assertion failure/ { print test ": " $NF }' "$log" | sort | uniq -c
    status=1
fi
exit $status
