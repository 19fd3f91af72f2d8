#!/usr/bin/env bash
# The Windows installer on a fresh Wine prefix, as a user runs it silently: the files land where hosts and
# users look, the installed VST3 loads in the Windows host test program, and the uninstaller removes
# everything it installed and nothing of the user's (the user presets stay).
# Usage: installer_test.sh SETUP.EXE WINDOWS_HOST_EXE VERSION PREFIX_FOLDER
set -euo pipefail
setup=$1 host=$2 version=$3 prefix=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
run() { bash "$here/scripts/wine-run.sh" "$@"; }

rm -rf "$prefix" "$prefix.lock"
export VORN_WINEPREFIX=$prefix WINEPREFIX=$prefix WINEDEBUG=-all
drive_c="$prefix/drive_c"
vst3="$drive_c/Program Files/Common Files/VST3/VornPassiveTubeEQ.vst3/Contents/x86_64-win/VornPassiveTubeEQ.vst3"
app_dir="$drive_c/Program Files/Vorn/Vorn Passive Tube EQ"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorn"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VornPassiveTubeEQ'
failed=0
expect() { # description, then a test command
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

run "$setup" /S
wineserver --wait
expect "the VST3 is in Common Files\\VST3" test -s "$vst3"
expect "the Standalone is in Program Files" test -s "$app_dir/VornPassiveTubeEQ.exe"
expect "the manual is installed with its pictures" test -s "$app_dir/Manual/manual.md" -a -s "$app_dir/Manual/manual/faceplate.png"
expect "the Start menu has the Standalone" test -s "$start_menu/Vorn Passive Tube EQ.lnk"
expect "the Start menu has the manual" test -s "$start_menu/Vorn Passive Tube EQ Manual.lnk"
expect "Apps & features lists version $version" \
    bash -c "wine reg query '$key' /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q 'REG_SZ *$version\$'"

# The installed copy in a host: JUCE's VST3 hosting loads it from where every host scans.
VORN_VST3_PATH='C:\Program Files\Common Files\VST3\VornPassiveTubeEQ.vst3\Contents\x86_64-win\VornPassiveTubeEQ.vst3' \
    expect "the installed VST3 loads, shows its parameters, plays and keeps its state" \
    run "$host" --gtest_filter='Vst3.NameAndParametersInOrderWithValueTexts:Vst3.StateRoundTripsThroughTheBinary:Vst3.AudioPassesAndStaysFinite'

# A user preset file where the plug-in keeps it (%APPDATA%), which the uninstaller must leave.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
presets="$(winepath -u "$appdata" 2>/dev/null)/Vorn Plugins/Vorn Passive Tube EQ/User Presets.xml"
mkdir -p "$(dirname "$presets")"
echo '<?xml version="1.0" encoding="UTF-8"?><VornUserPresets/>' > "$presets"

run "$app_dir/Uninstall.exe" /S
wineserver --wait
sleep 1 # the uninstaller runs a copy of itself from the temporary folder
wineserver --wait
expect "the uninstaller removed the VST3 bundle" test ! -e "$drive_c/Program Files/Common Files/VST3/VornPassiveTubeEQ.vst3"
expect "the uninstaller removed the program folder" test ! -e "$app_dir"
expect "the uninstaller removed the Start-menu entries" test ! -e "$start_menu"
expect "the uninstaller removed its Apps & features entry" bash -c "! wine reg query '$key' >/dev/null 2>&1"
expect "the user presets stay" test -s "$presets"
exit $failed
