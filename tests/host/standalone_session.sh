# Shared by the Standalone scripts that drive the window with xdotool: sourced after "app" and "out" are
# set. Re-runs the calling script on a display of its own, starts the Standalone with its settings and
# user presets in the output folder, waits for its window and maps design units to the screen.

if [ -z "${VORN_STANDALONE_SESSION:-}" ]; then
  for tool in Xvfb xdotool import compare; do
    command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup.sh)"; exit 1; }
  done
  # A display larger than the window, so that menus have room below the preset display.
  VORN_STANDALONE_SESSION=1 exec bash "$(dirname "$0")/../with_display.sh" -s 1920x1200x24 bash "$0" "$@"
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
# The 1152 x 600 editor fills the bottom of the window (a notice bar may sit above it); design units
# scale by 0.75.
editor_x=$((X + (WIDTH - 1152) / 2))
editor_y=$((Y + HEIGHT - 600))
design() { # design x y -> screen x y
  awk -v x="$1" -v y="$2" -v ox="$editor_x" -v oy="$editor_y" 'BEGIN { printf "%d %d", ox + x * 0.75, oy + y * 0.75 }'
}
rect() { # rect x y w h (design units) -> ImageMagick geometry on the screen
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v ox="$editor_x" -v oy="$editor_y" \
    'BEGIN { printf "%dx%d+%d+%d", w * 0.75, h * 0.75, ox + x * 0.75, oy + y * 0.75 }'
}
shot() { import -window root "$out/$1.png"; }
changed_pixels() { # changed_pixels <shot a> <shot b> <geometry> [colour tolerance, default 0%]
  compare -metric AE -fuzz "${4:-0%}" "$out/$1.png[$3]" "$out/$2.png[$3]" null: 2>&1 | cut -d' ' -f1 || true
}
