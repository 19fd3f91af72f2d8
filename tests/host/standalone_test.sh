#!/usr/bin/env bash
# Starts the built Standalone on a display of its own, waits for its window, keeps a screenshot of it
# and checks that the editor opened at its default size and drew a faceplate rather than a blank.
# Usage: standalone_test.sh STANDALONE_BINARY SCREENSHOT.png
set -euo pipefail

app="$1"
screenshot="$2"

if [ -z "${VORN_STANDALONE_INNER:-}" ]; then
  for tool in Xvfb xdotool import identify compare; do
    command -v "$tool" > /dev/null || { echo "missing $tool (run scripts/setup.sh)"; exit 1; }
  done
  # A screen larger than the window, so nothing is cut off or shrunk to fit.
  VORN_STANDALONE_INNER=1 exec bash "$(dirname "$0")/../with_display.sh" -s 1920x1200x24 bash "$0" "$@"
fi

home=$(mktemp -d)
export HOME="$home" # fresh settings; the real user's files stay untouched
export VORN_USER_PRESETS_FILE="$home/User Presets.xml"
mkdir -p "$(dirname "$screenshot")"
rm -f "$screenshot"

"$app" > "$home/app.log" 2>&1 &
pid=$!
cleanup() {
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# Asked again until the window is there: xdotool search fails outright when a window it walks goes away.
window=""
deadline=$((SECONDS + 30))
while [ -z "$window" ]; do
  window=$(xdotool search --onlyvisible --name "Vorn Passive Tube EQ" 2> /dev/null | head -n 1) || true
  kill -0 "$pid" 2> /dev/null || { echo "the Standalone exited early:"; cat "$home/app.log"; exit 1; }
  [ -n "$window" ] || [ "$SECONDS" -lt "$deadline" ] || { echo "no Standalone window appeared"; exit 1; }
  [ -n "$window" ] || sleep 0.1 # the poll's pace
done

# The first timer ticks and paints: screenshots until the window shows a faceplate and keeps still.
deadline=$((SECONDS + 30))
import -window "$window" "$screenshot"
while :; do
  import -window "$window" "$home/next.png"
  if [ "$(compare -metric AE "$screenshot" "$home/next.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] &&
     [ "$(identify -format %k "$screenshot")" -gt 500 ]; then
    break
  fi
  mv "$home/next.png" "$screenshot"
  [ "$SECONDS" -lt "$deadline" ] || break
done
eval "$(xdotool getwindowgeometry --shell "$window")"
colours=$(identify -format %k "$screenshot")
echo "window ${WIDTH}x${HEIGHT}, screenshot $screenshot with $colours colours"

# The window holds the 1152 x 600 editor inside the Standalone's frame, title bar and notice bar.
[ "$WIDTH" -ge 1152 ] && [ "$WIDTH" -le 1170 ] || { echo "expected the default width 1152 in a frame, got $WIDTH"; exit 1; }
[ "$HEIGHT" -ge 600 ] && [ "$HEIGHT" -le 700 ] || { echo "expected 600 px of editor in a frame, got $HEIGHT"; exit 1; }
[ "$colours" -gt 500 ] || { echo "the window looks blank ($colours colours)"; exit 1; }
kill -0 "$pid" 2> /dev/null || { echo "the Standalone died while showing its editor"; exit 1; }
