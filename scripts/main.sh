#!/usr/bin/env bash
# The main job: builds the plug-in (VST3, LV2, Standalone) with link-time optimisation, installs it
# into the user's plug-in folders, packages the same build as a Debian package and a .tar.gz in
# dist/ (checked with lintian), cross-builds the Windows VST3 and Standalone into an installer and a .zip in
# dist/ beside them, and runs the vorn-eq renderer on a generated demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVORN_COPY_PLUGINS=ON -DVORN_LTO=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF
cmake --build "$build"

# JUCE copies the VST3 and LV2 bundles after building; the standalone app and the tool go to ~/.local/bin.
mkdir -p "$HOME/.local/bin"
cp "$build/VornPassiveTubeEQ_artefacts/Release/Standalone/VornPassiveTubeEQ" "$HOME/.local/bin/"
cp "$build/tools/vorn-eq/vorn-eq" "$HOME/.local/bin/"

# The release: cpack works in the build folder; only the finished files go to dist/.
rm -rf "$build/cpack"
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >"$build/cpack.log" ||
    { cat "$build/cpack.log"; exit 1; }
mkdir -p dist
deb=$(ls "$build"/cpack/*.deb)
tarball=$(ls "$build"/cpack/*.tar.gz)
rm -f dist/vorn-passive-tube-eq_*
cp "$deb" "$tarball" dist/
# Errors fail the job; the warnings kept are listed and explained in README ("The package").
lintian --fail-on error "dist/$(basename "$deb")"

# Windows: the installer and the zip, from a cross build of its own (no tests), where MinGW and NSIS are.
windows_packages=()
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v makensis >/dev/null; then
    VORN_WINDOWS_BUILD=build-windows-release bash scripts/build-windows.sh -DVORN_TESTS=OFF -DVORN_BENCH=OFF
    rm -f dist/vorn-passive-tube-eq_*_windows-*
    for file in build-windows-release/package/*-setup.exe build-windows-release/package/*.zip; do
        cp "$file" dist/
        windows_packages+=("dist/$(basename "$file")")
    done
else
    echo "Windows packages skipped: the MinGW compiler or NSIS is missing (scripts/setup.sh installs them)"
fi

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/VornPassiveTubeEQ.vst3"
echo "  LV2         $HOME/.lv2/VornPassiveTubeEQ.lv2"
echo "  Standalone  $HOME/.local/bin/VornPassiveTubeEQ"
echo "  vorn-eq     $HOME/.local/bin/vorn-eq"
echo "Packaged:"
echo "  dist/$(basename "$deb")"
echo "  dist/$(basename "$tarball")"
for file in "${windows_packages[@]}"; do
    echo "  $file"
done
echo
"$build/tools/vorn-eq/vorn-eq" demo out/demo
