#!/usr/bin/env bash
# Checks the formatting of our sources, builds everything (plug-in formats, tool, tests, benchmarks)
# with warnings in our own code as errors, and runs all tests, the host tests on the built binaries
# included, and the tests that need no host in a Debug build with JUCE's assertions on; then the Windows
# build and its tests under Wine (scripts/test-windows.sh; skipped where MinGW or Wine is missing). Anything
# that may open a window runs under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Every C++ file of ours, formatted as .clang-format says; JUCE's sources are not ours to format.
find source tools tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 |
    xargs -0 clang-format --dry-run -Werror

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON
cmake --build "$build"

# The tests that need no host once more in a Debug build, where any JUCE assertion fails the run.
bash scripts/test-debug.sh

xvfb-run -a ctest --test-dir "$build" --output-on-failure

# The Windows VST3 and Standalone, cross-built, tested under Wine and compared with the Linux build above.
bash scripts/test-windows.sh "$build"
