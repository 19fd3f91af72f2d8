#!/usr/bin/env bash
# Drives the built Standalone with the keyboard on a virtual display: Shift+Tab reaches the last control of
# the faceplate (the output knob) and the Up key turns it; a click on the plate hides the focus mark, and
# Tab brings it back on the first stop (the logo's link); Shift+Tab to the power lamp and Space switch the
# unit off, which puts the knobs' lights out. Screenshots stay in the output folder.
# Usage: standalone_keyboard_test.sh STANDALONE_BINARY OUTPUT_DIR VORN_EQ
set -euo pipefail

app="$1"
out="$2"
vorn_eq="$3"

# shellcheck source=standalone_session.sh
source "$(dirname "$0")/standalone_session.sh"
output_knob=$(control outputKnob)
low_boost_knob=$(control lowBoostKnob)
logo=$(control websiteLinkButton)
lamp=$(control powerButton)

# The pointer rests on the plain faceplate, so the keys go to this window and no hover bubble shows.
# shellcheck disable=SC2046
xdotool mousemove $(design 700 150)
shot_when before still
xdotool key shift+Tab
shot_when focused differs before "$output_knob"
xdotool key --delay 80 Up Up Up Up Up
shot_when turned differs focused "$output_knob"

ring=$(changed_pixels before focused "$output_knob")
turn=$(changed_pixels focused turned "$output_knob")
elsewhere=$(changed_pixels focused turned "$low_boost_knob")
echo "focus ring: $ring pixels, turn: $turn pixels, low boost knob: $elsewhere pixels"
[ "${ring%%.*}" -gt 20 ] || fail "Shift+Tab showed no focus ring on the output knob"
[ "${turn%%.*}" -gt 20 ] || fail "the Up key did not turn the focused output knob"
[ "${elsewhere%%.*}" -eq 0 ] || fail "another knob changed"
# A click on the empty plate takes the focus and its mark away; nothing else changes.
shot_when settled matches focused "$(left_of outputKnob)" # the value bubble of the key steps goes
# shellcheck disable=SC2046
xdotool mousemove $(design 700 150) click 1
shot_when clicked differs settled "$output_knob"
unmarked=$(changed_pixels before clicked "$output_knob")
echo "output knob after the click differs from its unfocused look by $unmarked pixels"
marked_after_click=$(changed_pixels settled clicked "$output_knob")
[ "${marked_after_click%%.*}" -gt 20 ] || fail "the focus mark stayed after a click on the plate"
logo_after_click=$(changed_pixels before clicked "$logo")
[ "${logo_after_click%%.*}" -eq 0 ] || fail "a click on the plate marked the logo"

# Tab: the first stop, the logo's link, with its mark.
xdotool key Tab
shot_when logo differs clicked "$logo"
logo_mark=$(changed_pixels clicked logo "$logo")
echo "logo mark: $logo_mark pixels"
[ "${logo_mark%%.*}" -gt 20 ] || fail "Tab showed no mark on the logo"

# From the plate, Shift+Tab reaches the output knob, then the oversampling selector, then the lamp.
# shellcheck disable=SC2046
xdotool mousemove $(design 700 150) click 1
shot_when plate matches clicked "$logo"
xdotool key --delay 120 shift+Tab shift+Tab shift+Tab
shot_when lamp differs plate "$lamp"
xdotool key space
shot_when off differs lamp "$low_boost_knob"
lights=$(changed_pixels lamp off "$low_boost_knob")
echo "low boost knob with the power off: $lights pixels changed"
[ "${lights%%.*}" -gt 20 ] || fail "the knob's lights stayed on with the power off"
xdotool key space
shot_when on matches lamp "$low_boost_knob"
relit=$(changed_pixels lamp on "$low_boost_knob")
[ "${relit%%.*}" -eq 0 ] || fail "the knob's lights did not come back as they were"

kill -0 "$app_pid" 2>/dev/null || fail "the Standalone died"
echo "PASS"
