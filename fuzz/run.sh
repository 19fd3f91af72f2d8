#!/usr/bin/env bash
# Runs one libFuzzer target of build-fuzz/ under the project's limits: an input that takes longer than
# the timeout or grows the process past the memory limit is a fault, like a crash.
#   fuzz/run.sh state-chunk|preset-file|audio-input|typed-value|options|dsp-paths [seconds] [more libFuzzer options]
# New inputs go to build-fuzz/fuzz-work/TARGET; faults to build-fuzz/fuzz-findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-3600}
shift $(($# >= 2 ? 2 : 1))
build=${VORN_FUZZ_BUILD:-build-fuzz}

case "$target" in
    state-chunk) max_len=1048576 ;; # hosts hand over chunks of any size; the restore caps the text
    preset-file) max_len=1048576 ;;
    audio-input) max_len=65536 ;;
    typed-value) max_len=256 ;;   # a value field holds a line
    options) max_len=8192 ;;      # a command line, arguments separated by NUL
    dsp-paths) max_len=16384 ;; # a few thousand frames: long enough for every block and glide
    *) echo "unknown target $target" >&2; exit 2 ;;
esac

work="$build/fuzz-work/$target"
findings="$build/fuzz-findings/$target"
mkdir -p "$work" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The time limit is wall-clock time: on a machine shared by many builds, raise VORN_FUZZ_TIMEOUT.
exec nice -n "${VORN_FUZZ_NICE:-15}" "$build/fuzz/vorn-fuzz-$target" \
    -timeout="${VORN_FUZZ_TIMEOUT:-2}" -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=$max_len \
    -max_total_time="$seconds" -dict="fuzz/dict/$target.dict" \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$@" "$work" "fuzz/corpus/$target"
