#!/usr/bin/env bash
# The Windows build and its tests: cross-builds the VST3, the Standalone, the installer and the test
# programs with MinGW-w64 (scripts/build-windows.sh, into build-windows/), then runs the tests under Wine on
# a virtual display, in the build's own Wine prefixes. The Windows VST3 is compared with the Linux build
# given as the first argument (default build/, which scripts/test.sh has just built). Skips, saying why,
# where the MinGW compiler, Wine or NSIS is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in x86_64-w64-mingw32-g++-posix wine wineserver makensis npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "Windows build and tests skipped: $tool is missing (scripts/setup.sh installs it unless VORN_NO_WINDOWS=1)"
        exit 0
    fi
done

linux_build=$(cd "${1:-build}" && pwd)
build=${VORN_WINDOWS_BUILD:-build-windows}
bash scripts/build-windows.sh -DVORN_LINUX_BUILD="$linux_build"

# A full disk for the seam's test, where this machine lets us mount a small one.
small_disk="$PWD/$build/small-disk"
mkdir -p "$small_disk"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1464k tmpfs "$small_disk" 2>/dev/null; then
    trap 'umount "$small_disk"' EXIT
    export VORN_SMALL_DISK="Z:$small_disk"
fi

xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
