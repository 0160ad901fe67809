#!/usr/bin/env bash
# How much of one core the monitor window uses at the fastest stream the line carries: velmont-sim
# on a pseudo-terminal at 2000 samples/s x 4 channels, 460800 bit/s, the window on Qt's offscreen
# platform for SECONDS (default 60). Prints the CPU share and the window's block/error counts.
#   scripts/bench-window.sh [SECONDS] [RATE] [CHANNELS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
rate="${2:-2000}"
channels="${3:-4}"
build="${BUILD:-build/release}"
velmont="$(realpath "$build/src/app/velmont")"
sim="$(realpath "$build/tools/velmont-sim")"
work="$(mktemp -d)"
trap 'kill "$simpid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
"$sim" --pty --rate "$rate" --channels "$channels" --baud 460800 >"$work/sim.out" 2>"$work/sim.err" &
simpid=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port="$(head -n1 "$work/sim.out")"
[ -n "$port" ] || { echo "velmont-sim gave no terminal" >&2; cat "$work/sim.err" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
export QT_QPA_PLATFORM=offscreen VELMONT_GRAB="$work/window.png" VELMONT_GRAB_AFTER_MS=$((seconds * 1000))
start=$(date +%s.%N)
"$velmont" "$port" 2>"$work/velmont.err" &
pid=$!
# CPU time of the window process, read just before it ends.
cpu=0
while kill -0 "$pid" 2>/dev/null; do
  if stat=$(cat "/proc/$pid/stat" 2>/dev/null); then
    # The fields after "pid (name) ": utime and stime are the 12th and 13th.
    read -r -a fields <<<"${stat##*) }"
    cpu=$((fields[11] + fields[12]))
  fi
  sleep 0.2
done
wait "$pid" || true
end=$(date +%s.%N)
grep "velmont:" "$work/velmont.err" | grep -v saved || true
awk -v c="$cpu" -v t="$ticks" -v s="$start" -v e="$end" -v r="$rate" -v n="$channels" 'BEGIN {
  wall = e - s; busy = c / t;
  printf "stream %d samples/s x %d channels at 460800 bit/s for %.1f s: CPU %.2f s = %.1f%% of one core\n", r, n, wall, busy, 100 * busy / wall }'
