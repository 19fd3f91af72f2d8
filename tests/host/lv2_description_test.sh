#!/usr/bin/env bash
# The bundle's Turtle as a host reads it: serdi parses every file, and each parameter carries the
# label, unit, range and labelled steps its VST3 counterpart shows. Values are compared as written,
# so an integer selector's "2" is not a decimal "2.0"; of the port properties only lv2:enumeration,
# which hosts read on parameters to show the labels, is there. lv2info prints ports only, not
# the patch parameters JUCE's LV2 wrapper uses, so the parsed statements are checked directly.
set -euo pipefail
bundle_dir="$1"
uri="$2"

for ttl in "$bundle_dir"/*.ttl; do
  errors=$(serdi -i turtle -o ntriples "$ttl" 2>&1 >/dev/null) || { echo "FAIL: serdi rejects $ttl"; echo "$errors"; exit 1; }
  [ -z "$errors" ] || { echo "FAIL: serdi warns about $ttl"; echo "$errors"; exit 1; }
done
triples=$(serdi -i turtle -o ntriples "$bundle_dir/dsp.ttl")

# objects SUBJECT PREDICATE_LOCAL_NAME: the objects of matching statements, one a line.
objects() {
  awk -v s="$1" -v p="$2" '$1 == s {
      name = $2; sub(/^.*[#:\/]/, "", name); sub(/>$/, "", name)
      if (name == p) { o = $0; sub(/^[^ ]+ [^ ]+ /, "", o); sub(/ \.$/, "", o); print o } }' <<<"$triples"
}
# Literal text, or the local name of an IRI.
plain() { sed -E 's/^"(.*)"(\^\^<[^>]*>)?$/\1/; s/^<.*[#:]([^#:]*)>$/\1/'; }

# label|value type|unit|minimum|maximum|default|port properties|value=label of each scale point
describe() {
  local s="<$uri:$1>" points=""
  for point in $(objects "$s" scalePoint); do
    points+="$(objects "$point" value | plain)=$(objects "$point" label | plain)"$'\n'
  done
  printf '%s|%s|%s|%s|%s|%s|%s|%s\n' "$(objects "$s" label | plain)" "$(objects "$s" range | plain)" \
    "$(objects "$s" unit | plain)" \
    "$(objects "$s" minimum | plain)" "$(objects "$s" maximum | plain)" "$(objects "$s" default | plain)" \
    "$(objects "$s" portProperty | plain | sort | paste -sd, -)" \
    "$(printf '%s' "$points" | sort -n | paste -sd';' -)"
}

failures=0
while IFS=' ' read -r id expected; do
  actual=$(describe "$id")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $id"; echo "  expected $expected"; echo "  actual   $actual"
    failures=$((failures + 1))
  fi
done <<'ROWS'
input Input|Float|db|-18.0|18.0|0.0||
low_boost Low Boost|Float|db|0.0|14.0|0.0||
low_atten Low Atten|Float|db|0.0|14.0|0.0||
low_freq Low Freq|Int||0|3|2|enumeration|0=20 Hz;1=30 Hz;2=60 Hz;3=100 Hz
high_boost High Boost|Float|db|0.0|14.0|0.0||
bandwidth Bandwidth|Float||0.0|10.0|5.0||
high_q HF Q|Float||0.55|1.85|1.0||
high_freq High Freq|Int||0|6|3|enumeration|0=4 kHz;1=5 kHz;2=6 kHz;3=8 kHz;4=10 kHz;5=12 kHz;6=16 kHz
high_atten High Atten|Float|db|0.0|14.0|0.0||
high_atten_freq High Atten Freq|Int||0|2|1|enumeration|0=5 kHz;1=10 kHz;2=20 kHz
high_atten_slope High Cut Slope|Int||0|3|0|enumeration|0=6 dB/oct;1=12 dB/oct;2=18 dB/oct;3=24 dB/oct
output Output|Float|db|-18.0|18.0|0.0||
lf_extension LF Ext|Int||0|1|1|enumeration|0=NORM;1=DEEP
oversampling Oversampling|Int||0|4|2|enumeration|0=OFF;1=2x;2=4x;3=8x;4=16x
power Power|Bool||0|1|1|enumeration|0=Off;1=On
ROWS

writable=$(objects "<$uri>" writable | wc -l)
[ "$writable" -eq 15 ] || { echo "FAIL: $writable writable parameters, not 15"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "serdi: every file parses; 15 parameters with labels, units, ranges and scale points"
