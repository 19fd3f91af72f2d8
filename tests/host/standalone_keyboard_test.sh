#!/usr/bin/env bash
# Drives the built Standalone with the keyboard alone on a virtual display: Shift+Tab reaches the last
# control of the faceplate (the output knob) and the Up key turns it. Screenshots stay in the output folder.
# Usage: standalone_keyboard_test.sh STANDALONE_BINARY OUTPUT_DIR
set -euo pipefail

app="$1"
out="$2"

# shellcheck source=standalone_session.sh
source "$(dirname "$0")/standalone_session.sh"
output_knob=$(rect 1324 618 102 102)
low_boost_knob=$(rect 131 233 130 130)


# The pointer rests on the plain faceplate, so the keys go to this window and no hover bubble shows.
# shellcheck disable=SC2046
xdotool mousemove $(design 700 150)
sleep 0.5
shot before
xdotool key shift+Tab
sleep 0.5
shot focused
xdotool key --delay 80 Up Up Up Up Up
sleep 0.5
shot turned

ring=$(changed_pixels before focused "$output_knob")
turn=$(changed_pixels focused turned "$output_knob")
elsewhere=$(changed_pixels focused turned "$low_boost_knob")
echo "focus ring: $ring pixels, turn: $turn pixels, low boost knob: $elsewhere pixels"
[ "${ring%%.*}" -gt 20 ] || fail "Shift+Tab showed no focus ring on the output knob"
[ "${turn%%.*}" -gt 20 ] || fail "the Up key did not turn the focused output knob"
[ "${elsewhere%%.*}" -eq 0 ] || fail "another knob changed"
kill -0 "$app_pid" 2>/dev/null || fail "the Standalone died"
echo "PASS"
