#!/usr/bin/env bash
# The main job: builds the plug-in (VST3, LV2, Standalone), installs it into the user's plug-in
# folders, and runs the vorn-eq renderer on a generated demo.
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

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/VornPassiveTubeEQ.vst3"
echo "  LV2         $HOME/.lv2/VornPassiveTubeEQ.lv2"
echo "  Standalone  $HOME/.local/bin/VornPassiveTubeEQ"
echo "  vorn-eq     $HOME/.local/bin/vorn-eq"
echo
"$build/tools/vorn-eq/vorn-eq" demo out/demo
