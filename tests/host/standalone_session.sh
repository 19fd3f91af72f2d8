# Shared by the Standalone scripts that drive the window with xdotool: sourced after "app", "out" and
# "vorn_eq" are set. Re-runs the calling script on a display of its own, starts the Standalone with its settings and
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

# xdotool search fails outright when a window it walks goes away meanwhile (the Standalone opens and
# closes a few at start), so it is asked again until the window is there.
window=""
deadline=$((SECONDS + 30))
while [ -z "$window" ]; do
  window=$(xdotool search --onlyvisible --name '^Vorn Passive Tube EQ$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || [ "$SECONDS" -lt "$deadline" ] || fail "the Standalone window did not appear"
  kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited early: $(cat "$out/standalone.log")"
  [ -n "$window" ] || sleep 0.1 # the poll's pace
done

# Where the controls sit, as the build lays them out (vorn-eq layout): the editor opens at its default
# size, which fills the bottom of the window (a notice bar may sit above it).
layout=$("$vorn_eq" layout) || fail "vorn-eq layout failed"
read -r _ editor_w editor_h scale offset_x offset_y <<<"$(grep '^window ' <<<"$layout")"
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
editor_x=$((X + (WIDTH - editor_w) / 2))
editor_y=$((Y + HEIGHT - editor_h))
editor_rect="${editor_w}x${editor_h}+${editor_x}+${editor_y}"
screen_rect=$(xdotool getdisplaygeometry | awk '{ printf "%dx%d+0+0", $1, $2 }')
control() { # control NAME (as vorn-eq layout names it) -> ImageMagick geometry on the screen
  awk -v n="$1" -v ox="$editor_x" -v oy="$editor_y" \
    '$1 == "control" && $2 == n { printf "%dx%d+%d+%d", $11, $12, ox + $9, oy + $10; found = 1 }
     END { exit !found }' <<<"$layout" || fail "vorn-eq layout lists no control $1"
}
centre() { # centre NAME -> screen x y of the control's centre
  awk -v n="$1" -v ox="$editor_x" -v oy="$editor_y" \
    '$1 == "control" && $2 == n { printf "%d %d", ox + $9 + $11 / 2, oy + $10 + $12 / 2; found = 1 }
     END { exit !found }' <<<"$layout" || fail "vorn-eq layout lists no control $1"
}
left_of() { # left_of NAME -> geometry of a band as large as the control, left of it (where its value
  # bubble opens on this faceplate)
  awk -v n="$1" -v ox="$editor_x" -v oy="$editor_y" \
    '$1 == "control" && $2 == n { printf "%dx%d+%d+%d", $11, $12, ox + $9 - $11, oy + $10; found = 1 }
     END { exit !found }' <<<"$layout" || fail "vorn-eq layout lists no control $1"
}
design() { # design x y (design units, for places that are no control) -> screen x y
  awk -v x="$1" -v y="$2" -v s="$scale" -v ox="$editor_x" -v oy="$editor_y" -v dx="$offset_x" -v dy="$offset_y" \
    'BEGIN { printf "%d %d", ox + dx + x * s, oy + dy + y * s }'
}
rect() { # rect x y w h (design units) -> ImageMagick geometry on the screen
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v s="$scale" -v ox="$editor_x" -v oy="$editor_y" \
    -v dx="$offset_x" -v dy="$offset_y" \
    'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, ox + dx + x * s, oy + dy + y * s }'
}
changed_pixels() { # changed_pixels <shot a> <shot b> <geometry> [colour tolerance, default 0%]
  compare -metric AE -fuzz "${4:-0%}" "$out/$1.png[$3]" "$out/$2.png[$3]" null: 2>&1 | cut -d' ' -f1 || true
}

# No fixed pauses: after each action the scripts wait for the screen to show what they expect, and to be
# still. shot_when NAME CONDITION... takes screenshots as NAME until CONDITION holds for the last one
# and the one before it is the same, or until the time is up (the caller's check then fails with numbers).
poll_seconds=${VORN_POLL_SECONDS:-30}
shooting=""
shot_when() {
  shooting="$1"
  shift
  local deadline=$((SECONDS + poll_seconds)) next="$out/.$shooting.next.png"
  import -window root "$out/$shooting.png"
  while :; do
    import -window root "$next"
    if [ "$(compare -metric AE "$out/$shooting.png" "$next" null: 2>&1 | cut -d' ' -f1)" = 0 ] && "$@"; then
      rm -f "$next"
      return 0
    fi
    mv "$next" "$out/$shooting.png"
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "waited ${poll_seconds} s for $shooting: $*"
      return 0
    fi
    kill -0 "$app_pid" 2>/dev/null || fail "the Standalone died"
  done
}
# Conditions on the shot being taken.
still() { true; }
differs() { # differs <shot> <geometry>: more than a few pixels changed there
  local n
  n=$(changed_pixels "$1" "$shooting" "$2")
  [ "${n%%.*}" -gt 20 ]
}
matches() { # matches <shot> <geometry> [tolerance]
  local n
  n=$(changed_pixels "$1" "$shooting" "$2" "${3:-0%}")
  [ "${n%%.*}" -eq 0 ]
}
painted() { # the editor shows a faceplate, not a blank
  [ "$(convert "$out/$shooting.png[$editor_rect]" -format %k info:)" -gt 500 ]
}

# The first paint and the editor's first timer ticks: a faceplate on the screen that keeps still.
shot_when start painted
