#!/usr/bin/env bash
# Throughput of the headless monitor against `cp` and `cat` of the same stream. Generated 1-hour
# streams are replayed headless:
#   full6   6 channels x 1840 samples/s (the fullest line, 166 MB): all saves vs `cp`, none vs `cat`
#   full3   3 channels x 1000 samples/s (47 MB): the same
#   errors  the 6-channel hour with about 2000 sample-count errors (dropped blocks) vs the clean one
#   plot    the 6-channel hour with --plot vs without
# All files are read from the page cache (warmed first); each command is timed RUNS times and the
# best wall time is kept (CPU: user + system of the same runs, best as well).
#
# With OLD_VELMONT set, that build runs every case too, side by side in the same run, and each
# output of both is compared byte for byte: the recording, error.csv, shift.csv, the plot image and
# the --events output (one extra run of each with --events, on the error stream and on the 3-channel
# hour). Any difference fails the script.
#
# usage: scripts/throughput.sh [SECONDS_OF_STREAM] [RUNS]
#   VELMONT, VELMONT_SIM: the programs (default: the release build); OLD_VELMONT: an earlier velmont;
#   CASES: the cases to run (default "full6 full3 errors plot"); TMPDIR: where the files go.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
runs=${2:-5}
velmont=${VELMONT:-build/release/src/app/velmont}
sim=${VELMONT_SIM:-build/release/tools/velmont-sim}
old=${OLD_VELMONT:-}
cases=${CASES:-full6 full3 errors plot}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=(--start-time "2026-06-24 12:00:03")
all_saves=(--save-stream --save-errors --save-shift)

# usage: generate NAME CHANNELS RATE [SIM OPTIONS...]
generate() {
  local name=$1 channels=$2 rate=$3
  shift 3
  "$sim" --out "$work/$name.bin" --channels "$channels" --rate "$rate" --seconds "$seconds" \
    --start "2026-06-24 12:00:00" "$@"
  cat "$work/$name.bin" >/dev/null # into the page cache
}

# usage: best_of COMMAND... runs COMMAND RUNS times (each into an empty $work/out) and prints the
# best "wall cpu" in seconds. The outputs of the last run stay in $work/out.
best_of() {
  local results=$work/times.txt
  : >"$results"
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    local t0 t1
    t0=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$work/cpu.txt" "$@" >/dev/null
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" '{printf "%.4f %.3f\n", b - a, $1 + $2}' "$work/cpu.txt" >>"$results"
  done
  printf '%s %s\n' "$(sort -g -k1 "$results" | head -1 | cut -d' ' -f1)" \
    "$(sort -g -k2 "$results" | head -1 | cut -d' ' -f2)"
}

# usage: plain_time COMMAND...: the best wall time of COMMAND (a `cp` or `cat`), timed in the shell.
plain_time() {
  local results=$work/plain.txt
  : >"$results"
  for _ in $(seq "$runs"); do
    rm -f "$work/copy.bin"
    local t0 t1
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}' >>"$results"
  done
  sort -g "$results" | head -1
}
cat_to_null() { cat "$1" >/dev/null; }
copy_time() { plain_time cp "$1" "$work/copy.bin"; }
cat_time() { plain_time cat_to_null "$1"; }

# usage: same_outputs LABEL DIR_A DIR_B: every file of both directories byte for byte the same.
same_outputs() {
  local label=$1 a=$2 b=$3
  if ! diff -r "$a" "$b" >/dev/null; then
    echo "DIFFERENT OUTPUTS ($label): $(diff -rq "$a" "$b" | head -3)" >&2
    exit 1
  fi
}

# usage: run_case LABEL STREAM REFERENCE_SECONDS REFERENCE_NAME [VELMONT OPTIONS...]
# Times the new (and the old) build and prints one table row; keeps the outputs for comparison.
declare -A wall
run_case() {
  local label=$1 stream=$2 reference=$3 refname=$4
  shift 4
  local new_t old_t="" row
  new_t=$(best_of "$velmont" --headless --port "$work/$stream.bin" --dir "$work/out" "${start[@]}" "$@")
  rm -rf "$work/new-$label" && mv "$work/out" "$work/new-$label"
  wall[$label]=${new_t% *}
  row=$(awk -v w="${new_t% *}" -v c="${new_t#* }" -v r="$reference" \
    'BEGIN {printf "%6.3f s %6.3f s CPU %5.1f x", w, c, w / r}')
  if [[ -n $old ]]; then
    old_t=$(best_of "$old" --headless --port "$work/$stream.bin" --dir "$work/out" "${start[@]}" "$@")
    rm -rf "$work/old-$label" && mv "$work/out" "$work/old-$label"
    same_outputs "$label" "$work/old-$label" "$work/new-$label"
    wall[old-$label]=${old_t% *}
    row+=$(awk -v w="${old_t% *}" -v c="${old_t#* }" -v r="$reference" -v n="${new_t% *}" \
      'BEGIN {printf " | %6.3f s %6.3f s CPU %5.1f x | %4.2f", w, c, w / r, w / n}')
  fi
  printf '%-22s %7.3f s %-4s | %s\n' "$label" "$reference" "$refname" "$row"
}

# usage: same_events STREAM [VELMONT OPTIONS...]: the old and the new build write the same
# control writes (--events) and files.
same_events() {
  local stream=$1
  shift
  local build
  for build in old new; do
    local program=$velmont
    [[ $build == old ]] && program=$old
    rm -rf "$work/ev-$build" && mkdir -p "$work/ev-$build"
    "$program" --headless --port "$work/$stream.bin" --dir "$work/ev-$build" "${start[@]}" --events "$@" \
      >"$work/ev-$build/events.jsonl"
  done
  same_outputs "events $stream" "$work/ev-old" "$work/ev-new"
  echo "events of $stream: identical ($(wc -l <"$work/ev-new/events.jsonl") lines)"
}

echo "best of $runs runs; wall time, CPU (user + system), ratio to the reference on the left"
header='case                   reference        | new'
if [[ -n $old ]]; then header+='                          | old                          | old/new'; fi
echo "$header"
for c in $cases; do
  case $c in
    full6 | errors | plot)
      [[ -f $work/full6.bin ]] || generate full6 6 1840
      ;;&
    full6)
      cp_t=$(copy_time "$work/full6.bin")
      cat_t=$(cat_time "$work/full6.bin")
      run_case 6x1840-all-saves full6 "$cp_t" cp "${all_saves[@]}"
      run_case 6x1840-no-saves full6 "$cat_t" cat
      ;;
    full3)
      generate full3 3 1000
      cp_t=$(copy_time "$work/full3.bin")
      cat_t=$(cat_time "$work/full3.bin")
      run_case 3x1000-all-saves full3 "$cp_t" cp "${all_saves[@]}"
      run_case 3x1000-no-saves full3 "$cat_t" cat
      if [[ -n $old ]]; then same_events full3 "${all_saves[@]}"; fi
      ;;
    errors)
      # A dropped block leaves its second one sample short: about 2000 such seconds an hour.
      generate errors 6 1840 --faults drop=0.0003
      cp_t=$(copy_time "$work/errors.bin")
      run_case 6x1840-clean-all full6 "$cp_t" cp "${all_saves[@]}"
      run_case 6x1840-errors-all errors "$cp_t" cp "${all_saves[@]}"
      printf '  sample-count errors: %s; errors / clean: %s\n' \
        "$(grep -c 'sps' "$work/new-6x1840-errors-all/error.csv")" \
        "$(awk -v e="${wall[6x1840-errors-all]}" -v c="${wall[6x1840-clean-all]:-0}" \
          'BEGIN {if (c > 0) printf "%.2f", e / c; else print "-"}')"
      if [[ -n $old ]]; then same_events errors "${all_saves[@]}"; fi
      ;;
    plot)
      cat_t=$(cat_time "$work/full6.bin")
      run_case 6x1840-no-plot full6 "$cat_t" cat
      run_case 6x1840-plot full6 "$cat_t" cat --plot "$work/out/plot.png"
      awk -v p="${wall[6x1840-plot]}" -v n="${wall[6x1840-no-plot]}" \
        'BEGIN {printf "  plot / no plot: %.2f\n", p / n}'
      ;;
    *)
      echo "unknown case: $c" >&2
      exit 2
      ;;
  esac
done
