#!/usr/bin/env bash
# lv2info reads the built bundle: the plug-in's name, its audio ports, its latency port and author.
# (JUCE's LV2 wrapper carries parameters as patch messages on an atom port, which lv2apply
# cannot drive, so audio is checked through the VST3 host test instead.)
set -euo pipefail
bundle_dir="$(realpath "$1")"
uri="$2"
export LV2_PATH="$(dirname "$bundle_dir")"

info=$(lv2info "$uri")
fail() { echo "FAIL: $*"; echo "$info"; exit 1; }

grep -q "Name:.*Vorn Passive Tube EQ" <<<"$info" || fail "name"
[ "$(grep -c "lv2core#AudioPort" <<<"$info")" -eq 4 ] || fail "two audio inputs and two outputs"
grep -q "Name: *Audio In 2" <<<"$info" || fail "audio inputs"
grep -q "Name: *Audio Out 2" <<<"$info" || fail "audio outputs"
grep -q "Designation: *http://lv2plug.in/ns/lv2core#latency" <<<"$info" || fail "latency port"
grep -q "lv2core#reportsLatency" <<<"$info" || fail "latency reporting"
grep -q "Author Email:.*file:" <<<"$info" && fail "the author's mail box is the description file"
echo "lv2info: name, audio ports, latency port and author present"
