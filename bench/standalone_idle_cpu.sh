#!/usr/bin/env bash
# What the Standalone costs with its editor open at L and audio running through a dummy JACK server:
# CPU of the message thread (the editor), the other threads (the DSP and JACK's client thread) and the
# X server, each over SECONDS, first with silence, then with a beeping tone that keeps both needles moving
# (VORN_SKIP_TONE=1: silence only; VORN_IDLE_SHOT=FILE.png keeps a screenshot taken during the tone).
# Usage: standalone_idle_cpu.sh STANDALONE_BINARY [SECONDS]
set -euo pipefail

app="$1"
seconds="${2:-30}"
work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME/.config"
server="vorn-idle-$$"
export JACK_DEFAULT_SERVER="$server"
display=":$((200 + $$ % 500))"
# The input unmuted, so a tone on the inputs reaches the plug-in.
cat >"$HOME/.config/Vorn Passive Tube EQ.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="shouldMuteInput" val="0"/></PROPERTIES>
XML

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pids+=("$xvfb_pid")
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
jackd -n "$server" -r -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$server" -w -t 15 >/dev/null 2>&1 || { echo "the dummy JACK server did not start"; exit 1; }

"$app" >"$work/standalone.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vorn Passive Tube EQ$' | head -n 1)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
# The L button, in the 1152 x 600 editor at the bottom of the window (design units scale by 0.75).
xdotool mousemove $((X + (WIDTH - 1152) / 2 + 1381 * 3 / 4)) $((Y + HEIGHT - 600 + 111 * 3 / 4)) click 1
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
# The pointer rests on the plain faceplate, away from every control and tooltip.
xdotool mousemove $((X + (WIDTH - 1536) / 2 + 700)) $((Y + HEIGHT - 800 + 170))
echo "window ${WIDTH}x${HEIGHT}"
sleep 3

cpu_ns() { # cpu_ns PID [TID]: time on a CPU in nanoseconds
  cut -d' ' -f1 "/proc/$1/task/${2:-$1}/schedstat"
}
threads_ns() { # all threads but the main (message) thread
  local sum=0 t
  for t in /proc/"$app_pid"/task/*; do
    [ "${t##*/}" = "$app_pid" ] || sum=$((sum + $(cut -d' ' -f1 "$t/schedstat")))
  done
  echo "$sum"
}
wakeups() { # voluntary context switches of the message thread
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$app_pid/task/$app_pid/status"
}
measure() { # measure LABEL
  local m0 o0 x0 w0 m1 o1 x1 w1
  m0=$(cpu_ns "$app_pid") o0=$(threads_ns) x0=$(cpu_ns "$xvfb_pid") w0=$(wakeups)
  sleep "$seconds"
  m1=$(cpu_ns "$app_pid") o1=$(threads_ns) x1=$(cpu_ns "$xvfb_pid") w1=$(wakeups)
  awk -v l="$1" -v m=$((m1 - m0)) -v o=$((o1 - o0)) -v x=$((x1 - x0)) -v w=$((w1 - w0)) -v s="$seconds" \
    'BEGIN { printf "%-8s message thread %5.2f %% (%4.0f wake-ups/s)   other threads %5.2f %%   X server %5.2f %%   (of a core, %d s)\n",
             l, 1e-7 * m / s, w / s, 1e-7 * o / s, 1e-7 * x / s, s }'
}
measure silence
# A 1 kHz beep twice a second at -6 dBFS keeps both needles and the heat bar moving.
jack_metro -n vorn-beeps -b 120 -f 1000 -A 0.5 -D 250 >"$work/metro.log" 2>&1 &
pids+=($!)
sleep 1
jack_connect vorn-beeps:120_bpm "Vorn Passive Tube EQ:in_1"
jack_connect vorn-beeps:120_bpm "Vorn Passive Tube EQ:in_2"
sleep 2
[ -n "${VORN_SKIP_TONE:-}" ] && exit 0
measure tone
if [ -n "${VORN_IDLE_SHOT:-}" ]; then import -window root "$VORN_IDLE_SHOT"; fi
