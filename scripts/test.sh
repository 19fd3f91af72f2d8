#!/usr/bin/env bash
# Builds everything (plug-in formats, tool, tests, benchmarks) and runs all tests, the host tests
# on the built binaries included. Anything that may open a window runs under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
xvfb-run -a ctest --test-dir "$build" --output-on-failure
