#!/usr/bin/env bash
# Runs the headless monitor on velmont-sim through a real pseudo-terminal at every channel count and
# sample rate of the window's lists that the line can carry, and prints the error counts per run.
# usage: scripts/sim-soak.sh VELMONT VELMONT_SIM [SECONDS_PER_RUN] [BAUD] [CHANNELS...]
set -uo pipefail
velmont=$1 sim=$2 seconds=${3:-60} baud=${4:-460800}
shift $(( $# < 4 ? $# : 4 ))
if (($#)); then channels=("$@"); else channels=(1 2 3 4 5 6); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for ch in "${channels[@]}"; do
  for rate in 25 50 100 125 200 250 400 500 800 1000 2000 4000; do
    "$sim" --pty --baud "$baud" --channels "$ch" --rate "$rate" >"$work/sim.out" 2>"$work/sim.err" &
    simpid=$!
    for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
    if ! [ -s "$work/sim.out" ]; then
      wait "$simpid"
      echo "channels=$ch rate=$rate: not carried by the line ($(head -c 120 "$work/sim.err"))"
      continue
    fi
    port=$(head -1 "$work/sim.out")
    timeout -s INT "$seconds" "$velmont" --headless --port "$port" --baud "$baud" --channels "$ch" \
      --rate "$rate" --events --dir "$work" >"$work/events.json" 2>"$work/velmont.err"
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
    last() { grep "\"$1\", \"text\"" "$work/events.json" | tail -1 | sed 's/.*"text": "\([^"]*\)".*/\1/'; }
    blocks=$(last BlockErrorLabel) sps=$(last spsErrorLabel) sec=$(last SecErrorLabel)
    gps=$(grep -c '"GPSLabel", "text"' "$work/events.json")
    echo "channels=$ch rate=$rate: block errors ${blocks:-?}, sps errors ${sps:-?}, sec errors ${sec:-?}, GPS labels $gps"
    [ "${blocks:-x}" = 0 ] || failures=$((failures + 1))
  done
done
echo "runs with framing errors: $failures"
[ "$failures" = 0 ]
