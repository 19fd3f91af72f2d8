#!/usr/bin/env bash
# Runs a command on a virtual display of its own: Xvfb picks a free display number itself (-displayfd)
# and holds it, so runs started at the same moment never take the same one, as xvfb-run -a can.
# Usage: with_display.sh [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARGS...]
set -euo pipefail
screen=1920x1200x24
if [ "${1:-}" = "-s" ]; then
  screen="$2"
  shift 2
fi
command -v Xvfb >/dev/null || { echo "missing Xvfb (run scripts/setup.sh)"; exit 1; }

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap cleanup EXIT

# The server writes its number once it accepts clients.
if ! read -r -t 30 number <"$fifo_dir/display"; then
  echo "Xvfb did not start:"
  cat "$fifo_dir/xvfb.log"
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
status=0
"$@" || status=$?
exit $status
