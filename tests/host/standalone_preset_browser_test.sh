#!/usr/bin/env bash
# Drives the built Standalone the way a person would, on a virtual display: clicks the preset display,
# picks a factory preset from the menu, then saves the settings under a typed name. Screenshots stay in
# the output folder; the display's and a knob's rectangles are compared by pixels, and the saved preset
# is looked up in the user preset file.
# Usage: standalone_preset_browser_test.sh STANDALONE_BINARY OUTPUT_FOLDER VORN_EQ
set -euo pipefail
app="$1"
out=$(realpath -m "$2")
vorn_eq="$3"

# shellcheck source=standalone_session.sh
source "$(dirname "$0")/standalone_session.sh"
display_rect=$(control presetDisplayButton)
knob_rect=$(control lowBoostKnob)
below_display_rect=$(rect 1250 40 260 300) # where the menu opens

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
# display, and the item under the pointer would be where the arrow keys start. Leaves the shot NAME of
# the open menu.
click_preset_display() { # click_preset_display <shot before> <shot name>
  # shellcheck disable=SC2046
  xdotool mousemove $(centre presetDisplayButton) click 1
  shot_when "$2" differs "$1" "$below_display_rect"
  xdotool mousemove 0 0
  shot_when "$2" still
}

shot_when 1-before still
click_preset_display 1-before 2-menu-open
expect_change 1-before 2-menu-open "$below_display_rect" "area under the display (menu)"

# No user presets yet: "Save Current Settings...", "Default Hardware Flat", then the factory presets'
# submenus by use, each in name order; the first item of "Drums" is "Drum Bus Fat Parallel".
xdotool key --delay 80 Down Down Down Down Right Return
shot_when 3-factory-preset differs 1-before "$knob_rect"
expect_change 1-before 3-factory-preset "$display_rect" "preset display"
expect_change 1-before 3-factory-preset "$knob_rect" "low boost knob"

click_preset_display 3-factory-preset 3b-menu-again
xdotool key --delay 80 Down Return # "Save Current Settings..."
deadline=$((SECONDS + poll_seconds))
until xdotool search --onlyvisible --name '^Save User Preset$' >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the save window did not appear"
  sleep 0.1 # the poll's pace
done
shot_when 4-save-window still
xdotool type --delay 60 "Bright Vox"
shot_when 5-name-typed differs 4-save-window "$screen_rect"
xdotool key Return
deadline=$((SECONDS + poll_seconds))
while xdotool search --onlyvisible --name '^Save User Preset$' >/dev/null 2>&1 && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.1 # the poll's pace
done
# JUCE 7 on a bare X server leaves the closed window's pixels until the next event reaches the
# process; a pointer move over the faceplate, as a hand would make, brings the repaint.
# shellcheck disable=SC2046
xdotool mousemove $(design 700 150)
shot_when 6-saved differs 3-factory-preset "$display_rect"
expect_change 3-factory-preset 6-saved "$display_rect" "preset display after saving"
expect_same 3-factory-preset 6-saved "$knob_rect" "low boost knob after saving"
xdotool search --onlyvisible --name '^Save User Preset$' >/dev/null && fail "the save window stayed open"

[ -f "$VORN_USER_PRESETS_FILE" ] || fail "no user preset file was written"
grep -q '<PRESET name="Bright Vox"' "$VORN_USER_PRESETS_FILE" || fail "the preset is not in the file"
grep -Eq '<PARAM id="low_boost" value="5(\.0*)?"' "$VORN_USER_PRESETS_FILE" ||
  fail "the saved preset does not hold the chosen factory preset's low boost"
echo "the standalone editor recalled a factory preset and saved \"Bright Vox\" to $VORN_USER_PRESETS_FILE"
