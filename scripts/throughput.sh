#!/usr/bin/env bash
# Throughput of the headless monitor against `cat`: a generated 1-hour stream (3 channels x 1000
# samples/s with GPS, 47 MB) replayed with the recording and both lists on, against `cat` of the
# same file to /dev/null. Both read the file from the page cache (warmed first); each is timed
# RUNS times and the best is kept. `cat` into a file of the same directory is shown as well: the
# monitor writes the whole stream again as its recording, `cat > /dev/null` writes nothing.
# Prints wall and CPU (user + system) times, the ratios and the monitor's peak resident memory.
# usage: scripts/throughput.sh [SECONDS_OF_STREAM] [RUNS]
#   VELMONT, VELMONT_SIM: the programs (default: the release build); TMPDIR: where the files go.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
runs=${2:-5}
velmont=${VELMONT:-build/release/src/app/velmont}
sim=${VELMONT_SIM:-build/release/tools/velmont-sim}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stream=$work/stream.bin
"$sim" --out "$stream" --channels 3 --rate 1000 --seconds "$seconds" --start "2026-06-24 12:00:00"
size=$(stat -c %s "$stream")
cat "$stream" >/dev/null # into the page cache

# usage: measure RESULTS COMMAND... runs COMMAND RUNS times; appends "wall cpu peak-kB" of each run
# to RESULTS.
measure() {
  local results=$1
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/dir" && mkdir -p "$work/dir"
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@"
    awk '{printf "%.3f %.3f %d\n", $1, $2 + $3, $4}' "$work/time.txt" >>"$results"
  done
}
# /usr/bin/time gives 10 ms steps; a `cat` of 47 MB takes a few of them, so it is timed in-shell.
# usage: measure_cat RESULTS TARGET (the file cat writes to)
measure_cat() {
  local results=$1 target=$2
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s.%N)
    cat "$stream" >"$target"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}' >>"$results"
  done
}
best() { sort -g -k"$1" "$2" | head -1 | awk -v c="$1" '{print $c}'; }
calc() { awk "BEGIN {printf \"%.1f\", $1}"; }

measure_cat "$work/cat-null.txt" /dev/null
measure_cat "$work/cat-file.txt" "$work/copy.bin"
measure "$work/velmont.txt" "$velmont" --headless --port "$stream" --save-stream --save-errors --save-shift \
  --dir "$work/dir"

cat_null=$(best 1 "$work/cat-null.txt")
cat_file=$(best 1 "$work/cat-file.txt")
mon_wall=$(best 1 "$work/velmont.txt")
mon_cpu=$(best 2 "$work/velmont.txt")
peak_kb=$(sort -n -k3 "$work/velmont.txt" | tail -1 | awk '{print $3}')
printf 'stream: %d s of 3 channels x 1000 samples/s, %d bytes; best of %d runs\n' "$seconds" "$size" "$runs"
printf 'cat > /dev/null:      %7.3f s wall (%s MB/s)\n' "$cat_null" "$(calc "$size / $cat_null / 1e6")"
printf 'cat > file:           %7.3f s wall (%s MB/s)\n' "$cat_file" "$(calc "$size / $cat_file / 1e6")"
printf 'velmont --headless:   %7.3f s wall, %.3f s CPU (%s MB/s, %s x real time), peak RSS %d kB\n' \
  "$mon_wall" "$mon_cpu" "$(calc "$size / $mon_wall / 1e6")" "$(calc "$seconds / $mon_wall")" "$peak_kb"
printf 'ratio velmont / cat > /dev/null: %s   velmont / cat > file: %s\n' "$(calc "$mon_wall / $cat_null")" \
  "$(calc "$mon_wall / $cat_file")"
