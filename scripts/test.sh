#!/usr/bin/env bash
# Checks the formatting of our sources, builds everything (plug-in formats, tool, tests, benchmarks)
# with warnings in our own code as errors, and runs all tests, the host tests on the built binaries
# included, and the tests that need no host in a Debug build with JUCE's assertions on; then the Windows
# build and its tests under Wine (scripts/test-windows.sh; skipped where MinGW or Wine is missing). Anything
# that may open a window runs on a virtual display. The Release tests run in parallel (ctest -j, see
# cmake/TestLabels.cmake for the labels and locks that make that safe) while the Debug build compiles.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Every C++ file of ours, formatted as .clang-format says; JUCE's sources are not ours to format.
find source tools tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 |
    xargs -0 clang-format --dry-run -Werror

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON
cmake --build "$build"

jobs=$(nproc)
# The tests that need no host once more in a Debug build, where any JUCE assertion fails the run; it
# compiles while the Release tests run, each side with half of the processors.
debug_log=$(mktemp)
VORN_JOBS=$(( (jobs + 1) / 2 )) bash scripts/test-debug.sh >"$debug_log" 2>&1 &
debug_pid=$!

release=0
bash tests/with_display.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" || release=$?
debug=0
wait "$debug_pid" || debug=$?
echo "--- Debug build with JUCE's assertions (scripts/test-debug.sh)"
cat "$debug_log"
rm -f "$debug_log"
[ "$release" -eq 0 ] || { echo "FAIL: the Release tests"; exit 1; }
[ "$debug" -eq 0 ] || { echo "FAIL: the Debug tests"; exit 1; }

# The Windows VST3 and Standalone, cross-built, tested under Wine and compared with the Linux build above.
bash scripts/test-windows.sh "$build"
