#!/usr/bin/env bash
# The Windows VST3 under Wine against the Linux one, on each instruction-set path: the Linux build's
# vorn-vst3-exchange writes what its VST3 shows a host, the Windows host program compares its own with it.
# Skips (77) when there is no Linux build to compare with. Needs a display (the editor picture).
# Usage: exchange_test.sh LINUX_BUILD WINDOWS_HOST_EXE WINDOWS_VST3 OUTPUT_FOLDER
set -euo pipefail
linux_build=$1 host=$2 vst3=$3 out=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
linux_exchange="$linux_build/tests/windows/vorn-vst3-exchange_artefacts/Release/vorn-vst3-exchange"
linux_vst3="$linux_build/VornPassiveTubeEQ_artefacts/Release/VST3/VornPassiveTubeEQ.vst3"
if [ ! -x "$linux_exchange" ] || [ ! -d "$linux_vst3" ]; then
    echo "no Linux build in $linux_build to compare with (build it first): skipped"
    exit 77
fi
rm -rf "$out"
mkdir -p "$out"
# Which path each run takes: the fastest this machine has, AVX2 without the AVX-512 loops, portable.
for run in "default:" "avx2:VORN_NO_AVX512=1" "portable:VORN_PORTABLE_DSP=1"; do
    label=${run%%:*} setting=${run#*:}
    echo "== $label ${setting:-(no setting)}"
    env $setting "$linux_exchange" "$linux_vst3" write "$out" "$label"
    env $setting bash "$here/scripts/wine-run.sh" "$host" exchange "Z:$vst3" compare "Z:$out" "$label"
done
