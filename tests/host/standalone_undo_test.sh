#!/usr/bin/env bash
# Drives the built Standalone with the mouse and the keyboard on a virtual display: a drag turns the
# output knob, Ctrl+Z brings it back to where it was, Ctrl+Shift+Z turns it again. Screenshots stay in
# the output folder. Usage: standalone_undo_test.sh STANDALONE_BINARY OUTPUT_DIR VORN_EQ
set -euo pipefail

app="$1"
out="$2"
vorn_eq="$3"

# shellcheck source=standalone_session.sh
source "$(dirname "$0")/standalone_session.sh"
output_knob=$(control outputKnob)
low_boost_knob=$(control lowBoostKnob)
rest() { # the pointer on the plain faceplate: no hover light, no bubble, no tooltip in the shots
  # shellcheck disable=SC2046
  xdotool mousemove $(design 700 150)
}

rest
shot_when before still
read -r knob_x knob_y <<<"$(centre outputKnob)"
xdotool mousemove "$knob_x" "$knob_y" mousedown 1
for dy in 10 20 30 40 50 60; do # a hand's drag up, in steps of design units
  xdotool mousemove "$knob_x" "$(awk -v y="$knob_y" -v d="$dy" -v s="$scale" 'BEGIN { printf "%d", y - d * s }')"
done
xdotool mouseup 1
rest
shot_when dragged differs before "$output_knob"
xdotool key ctrl+z
shot_when undone matches before "$output_knob" 3%
xdotool key ctrl+shift+z
shot_when redone matches dragged "$output_knob" 3%

# A knob repainted over a different area can differ in a few edge pixels' shading, never in its angle.
turned=$(changed_pixels before dragged "$output_knob")
back=$(changed_pixels before undone "$output_knob" 3%)
again=$(changed_pixels dragged redone "$output_knob" 3%)
elsewhere=$(changed_pixels before undone "$low_boost_knob")
echo "output knob at $output_knob"
echo "drag: $turned pixels, after Ctrl+Z: $back from before, after Ctrl+Shift+Z: $again from the drag"
[ "${turned%%.*}" -gt 20 ] || fail "the drag did not turn the output knob"
[ "${back%%.*}" -eq 0 ] || fail "Ctrl+Z did not bring the output knob back"
[ "${again%%.*}" -eq 0 ] || fail "Ctrl+Shift+Z did not turn the output knob again"
[ "${elsewhere%%.*}" -eq 0 ] || fail "another knob changed"
kill -0 "$app_pid" 2>/dev/null || fail "the Standalone died"
echo "PASS"
