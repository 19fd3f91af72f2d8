#!/usr/bin/env bash
# Regenerates every picture in assets/ from the sources in artwork/.
# A developer's step: the generated PNGs are committed, and the build never runs this.
# Renders run one at a time at low priority; the whole run takes about ten minutes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
assets="${1:-$repo/assets}"

bash "$repo/scripts/setup.sh" povray python3-pil python3-numpy fonts-dejavu-core

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

# render SCENE OUTPUT WIDTH HEIGHT [extra POV-Ray options...]
# Single thread, no jitter: the same scene gives the same pixels every time.
render() {
  local scene="$1" output="$2" width="$3" height="$4"
  shift 4
  echo "render $output (${width}x${height})"
  if ! HOME="$work/home" nice -n 19 povray "+I$here/scenes/$scene.pov" "+L$here/scenes" "+O$work/$output" \
      "+W$width" "+H$height" +A0.05 +AM2 +R3 -J +UA +FN8 +WT1 File_Gamma=sRGB -D -V -P \
      "$@" >"$work/povray.log" 2>&1; then
    cat "$work/povray.log" >&2
    exit 1
  fi
}

# Filmstrips: one POV-Ray animation frame per strip frame, the clock being the frame number.
frames=(+KFI0 +KFF127 +KI0 +KF127)
render led_ring_knob led_ring_knob.png 128 128 "${frames[@]}"
render chickenhead chickenhead.png 64 64 Declare=Animated=1 "${frames[@]}"

render gear_knob knob_large.png 169 154 Declare=Wide=1.0974026
render small_knob knob_small.png 114 116 Declare=Tall=1.0175439
render knurled_knob knurled_knob.png 98 98
render led_ring_knob knob_body.png 1536 1024 Declare=BodyOnly=1 +A0.1
render chickenhead switch_frequency.png 95 142 Declare=Tall=1 Declare=Aspect=1.4947368
render chickenhead switch_oversampling.png 98 151 Declare=Tall=1 Declare=Aspect=1.5408163
# The toggle is rendered at four times its size with a shadow pass and filtered down.
for on in 1 0; do
  render toggle "toggle_$on.png" 224 224 Declare=On=$on
  render toggle "toggle_shadow_$on.png" 224 224 Declare=On=$on Declare=ShadowPass=1
done
render pilot_lamp pilot_lamp.png 81 81

# Twice as fine, for screens of two pixels per unit and more; the 1x renders above stay as they are.
render led_ring_knob led_ring_knob_2x.png 256 256 "${frames[@]}"
for on in 1 0; do
  render toggle "toggle_2x_$on.png" 448 448 Declare=On=$on
  render toggle "toggle_shadow_2x_$on.png" 448 448 Declare=On=$on Declare=ShadowPass=1
done
render pilot_lamp pilot_lamp_2x.png 162 162

# Parts for the hardware sheet.
render gear_knob sheet_large_knob.png 166 166 Declare=NoPointer=1
render chickenhead sheet_frequency_selector.png 128 128 Declare=SkirtOnly=1
render chickenhead sheet_oversampling_selector.png 108 128 Declare=Tall=1 Declare=Aspect=1.1851852
render pilot_lamp sheet_pilot_lamp.png 84 84

echo "compose $assets"
nice -n 19 /usr/bin/python3 "$here/generate/build.py" "$work" "$assets"
