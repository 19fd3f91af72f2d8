#!/usr/bin/env bash
# Dsp.Aarch64UnderQemu: cross-builds the DSP library and its tests for aarch64 into BUILD and runs
# them under qemu-aarch64. Exit 77 (skipped) only where the cross compiler is absent.
#   tests/dsp/aarch64_test.sh SOURCE-ROOT BUILD
set -euo pipefail
root=$1
build=$2
if ! command -v aarch64-linux-gnu-g++ > /dev/null; then
    echo "aarch64-linux-gnu-g++ is not installed (Debian's g++-aarch64-linux-gnu): nothing to cross-build"
    exit 77
fi
command -v qemu-aarch64 > /dev/null || { echo "qemu-aarch64 is missing (Debian's qemu-user)" >&2; exit 1; }

cmake -S "$root/tests/dsp/standalone" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target vorn-dsp-tests --parallel "${VORN_CROSS_JOBS:-4}"

program="$build/vorn-dsp-tests/vorn-dsp-tests"
file "$program" | grep -q "ARM aarch64" || { file "$program"; echo "not an aarch64 program" >&2; exit 1; }
qemu-aarch64 -L /usr/aarch64-linux-gnu "$program" --gtest_brief=1
