#!/usr/bin/env bash
# Regenerates every picture of docs/manual.md from the built vorn-eq: response plots, harmonics and
# the faceplate. Usage: bash scripts/manual-pictures.sh [VORN_EQ [OUT_DIR]]
# (defaults: build/tools/vorn-eq/vorn-eq and docs/manual). Runs in about half a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
tool="$(realpath "${1:-build/tools/vorn-eq/vorn-eq}")"
out="${2:-docs/manual}"
[ -x "$tool" ] || { echo "manual-pictures: no vorn-eq at $tool (build it first)" >&2; exit 1; }
mkdir -p "$out"

# NAME then vorn-eq response settings; every other control stays at its default.
responses=(
  "response-flat"
  "low-boost-60-5db --set low_boost=5"
  "low-boost-60-10db --set low_boost=10"
  "low-atten-60-10db --set low_atten=10"
  "low-boost-and-atten-60-10db --set low_boost=10 --set low_atten=10"
  "low-boost-20-norm --set low_freq=0 --set low_boost=8 --set lf_extension=NORM"
  "low-boost-20-deep --set low_freq=0 --set low_boost=8 --set lf_extension=DEEP"
  "high-boost-8k-narrow --set high_boost=8 --set bandwidth=1"
  "high-boost-8k-wide --set high_boost=8 --set bandwidth=9"
  "high-q-0.55 --set high_boost=8 --set high_q=0.55"
  "high-q-1.85 --set high_boost=8 --set high_q=1.85"
  "high-atten-10k-6db-oct --set high_atten=10 --set high_atten_slope=0"
  "high-atten-10k-24db-oct --set high_atten=10 --set high_atten_slope=3"
)
for row in "${responses[@]}"; do
  read -r -a words <<<"$row"
  "$tool" response --out "$out/${words[0]}.png" "${words[@]:1}" >/dev/null
done

"$tool" harmonics --out "$out/harmonics-1k.png" >/dev/null
"$tool" harmonics --out "$out/harmonics-1k-input-plus-12db.png" --set input=12 >/dev/null
"$tool" snapshot "$out/faceplate.png" --size 1152x600 --preset "Mix Bus Gentle Weight" --levels 0.5,0.6 --heat 0.4 >/dev/null
echo "manual pictures written to $out"
