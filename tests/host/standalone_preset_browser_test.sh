#!/usr/bin/env bash
# Drives the built Standalone the way a person would, on a virtual display: clicks the preset display,
# picks a factory preset from the menu, then saves the settings under a typed name. Screenshots stay in
# the output folder; the display's and a knob's rectangles are compared by pixels, and the saved preset
# is looked up in the user preset file.
# Usage: standalone_preset_browser_test.sh STANDALONE_BINARY OUTPUT_FOLDER
set -euo pipefail
app="$1"
out=$(realpath -m "$2")

# shellcheck source=standalone_session.sh
source "$(dirname "$0")/standalone_session.sh"
display_rect=$(rect 1334 16.5 178 18)
knob_rect=$(rect 131 233 130 130) # the low boost knob
below_display_rect=$(rect 1250 40 260 300)

expect_change() { # expect_change <shot a> <shot b> <geometry> <what>
  local n
  n=$(changed_pixels "$1" "$2" "$3")
  echo "$4: $n pixels changed"
  [ "${n%%.*}" -gt 20 ] || fail "$4 did not change between $1 and $2"
}
expect_same() {
  local n
  n=$(changed_pixels "$1" "$2" "$3")
  echo "$4: $n pixels changed"
  [ "${n%%.*}" -eq 0 ] || fail "$4 changed between $1 and $2"
}

# Opens the preset menu, then moves the pointer off it: a menu too tall for the screen covers the
# display, and the item under the pointer would be where the arrow keys start.
click_preset_display() {
  # shellcheck disable=SC2046
  xdotool mousemove $(design 1423 25.5) click 1
  sleep 1
  xdotool mousemove 0 0
  sleep 0.3
}

shot 1-before
click_preset_display
shot 2-menu-open
expect_change 1-before 2-menu-open "$below_display_rect" "area under the display (menu)"

# No user presets yet: "Save Current Settings...", "Default Hardware Flat", then the factory presets'
# submenus by use, each in name order; the first item of "Drums" is "Drum Bus Fat Parallel".
xdotool key --delay 80 Down Down Down Down Right Return
sleep 1
shot 3-factory-preset
expect_change 1-before 3-factory-preset "$display_rect" "preset display"
expect_change 1-before 3-factory-preset "$knob_rect" "low boost knob"

click_preset_display
xdotool key --delay 80 Down Return # "Save Current Settings..."
timeout 10 xdotool search --sync --onlyvisible --name '^Save User Preset$' >/dev/null ||
  fail "the save window did not appear"
sleep 1
shot 4-save-window
xdotool type --delay 60 "Bright Vox"
sleep 0.5
shot 5-name-typed
xdotool key Return
sleep 1
# JUCE 7 on a bare X server leaves the closed window's pixels until the next event reaches the
# process; a pointer move over the faceplate, as a hand would make, brings the repaint.
# shellcheck disable=SC2046
xdotool mousemove $(design 700 150)
sleep 1
shot 6-saved
expect_change 3-factory-preset 6-saved "$display_rect" "preset display after saving"
expect_same 3-factory-preset 6-saved "$knob_rect" "low boost knob after saving"
xdotool search --onlyvisible --name '^Save User Preset$' >/dev/null && fail "the save window stayed open"

[ -f "$VORN_USER_PRESETS_FILE" ] || fail "no user preset file was written"
grep -q '<PRESET name="Bright Vox"' "$VORN_USER_PRESETS_FILE" || fail "the preset is not in the file"
grep -Eq '<PARAM id="low_boost" value="5(\.0*)?"' "$VORN_USER_PRESETS_FILE" ||
  fail "the saved preset does not hold the chosen factory preset's low boost"
echo "the standalone editor recalled a factory preset and saved \"Bright Vox\" to $VORN_USER_PRESETS_FILE"
