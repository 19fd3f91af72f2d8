#!/usr/bin/env bash
# Cross-builds the Windows VST3 and Standalone (and their tests) with MinGW-w64 into build-windows/.
# Extra arguments go to cmake's configure step (for example -DVORN_TESTS=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VORN_WINDOWS_BUILD:-build-windows}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 "$@"
cmake --build "$build"
