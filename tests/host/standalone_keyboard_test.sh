#!/usr/bin/env bash
# Drives the built Standalone with the keyboard alone on a virtual display: Shift+Tab reaches the last
# control of the faceplate (the output knob) and the Up key turns it. Screenshots stay in the output folder.
# Usage: standalone_keyboard_test.sh STANDALONE_BINARY OUTPUT_DIR
set -euo pipefail

app="$1"
out="$2"

if [ -z "${VORN_STANDALONE_INNER:-}" ]; then
  for tool in xvfb-run xdotool import compare; do
    command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup.sh)"; exit 1; }
  done
  VORN_STANDALONE_INNER=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home" # the Standalone's own settings stay in the test folder
export VORN_USER_PRESETS_FILE="$out/User Presets.xml"

fail() {
  echo "FAIL: $*"
  exit 1
}

"$app" >"$out/standalone.log" 2>&1 &
app_pid=$!
cleanup() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}
trap cleanup EXIT

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vorn Passive Tube EQ$' | head -n 1) ||
  fail "the Standalone window did not appear"
sleep 2 # first paint and the editor's first timer ticks

eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
# The 1152 x 600 editor fills the bottom of the window; design units scale by 0.75.
editor_x=$((X + (WIDTH - 1152) / 2))
editor_y=$((Y + HEIGHT - 600))
design() { # design x y -> screen x y
  awk -v x="$1" -v y="$2" -v ox="$editor_x" -v oy="$editor_y" 'BEGIN { printf "%d %d", ox + x * 0.75, oy + y * 0.75 }'
}
rect() { # rect x y w h (design units) -> ImageMagick geometry on the screen
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v ox="$editor_x" -v oy="$editor_y" \
    'BEGIN { printf "%dx%d+%d+%d", w * 0.75, h * 0.75, ox + x * 0.75, oy + y * 0.75 }'
}
output_knob=$(rect 1324 618 102 102)
low_boost_knob=$(rect 131 233 130 130)

shot() { import -window root "$out/$1.png"; }
changed_pixels() { # changed_pixels <shot a> <shot b> <geometry>
  compare -metric AE "$out/$1.png[$3]" "$out/$2.png[$3]" null: 2>&1 | cut -d' ' -f1 || true
}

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
