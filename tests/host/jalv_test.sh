#!/usr/bin/env bash
# jalv, a real LV2 host, runs the built bundle on a JACK server of its own with the dummy driver
# (no sound card needed): it must instantiate and run the plug-in, list all fifteen parameters
# and the factory presets, apply a preset, and report no error.
set -euo pipefail
bundle_dir="$(realpath "$1")"
uri="$2"
export LV2_PATH="$(dirname "$bundle_dir")"

server="vorn-jalv-test-$$"
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
work=$(mktemp -d)
jackd -n "$server" -r -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
cleanup() { kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- jalv"; cat "$work/jalv.out" "$work/jalv.err" 2>/dev/null || true
  echo "--- jackd"; cat "$work/jackd.log"
  exit 1
}

jack_wait -s "$server" -w -t 15 >/dev/null 2>&1 || fail "the dummy JACK server did not start"

# The prompt reads one command a line; the pauses let the plug-in run a few hundred blocks.
{
  sleep 1
  echo controls
  echo presets
  echo "preset $uri:preset10"
  sleep 1
} | timeout 60 jalv -n "vorn-jalv-$$" "$uri" >"$work/jalv.out" 2>"$work/jalv.err" || fail "jalv exited with $?"

grep -q "^Plugin: *$uri" "$work/jalv.out" || fail "jalv did not load $uri"
grep -qi "error\|warning\|fail" "$work/jalv.out" "$work/jalv.err" && fail "jalv reported a problem"
for id in input low_boost low_atten low_freq high_boost bandwidth high_q high_freq high_atten \
          high_atten_freq high_atten_slope output lf_extension oversampling power; do
  grep -q "_$id = " "$work/jalv.out" || fail "no control for $id"
done
[ "$(grep -c "$uri:preset[0-9]* (" "$work/jalv.out")" -eq 67 ] || fail "67 factory presets"
echo "jalv: loaded, ran, listed 15 controls and 67 presets, applied a preset"
