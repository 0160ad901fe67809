#!/usr/bin/env bash
# The cost of --plot and of the miniSEED export in a headless replay, old build beside new, in one
# run. Two generated 1-hour streams (3 channels x 1000 samples/s, 6 x 1840 samples/s, the fullest
# line), each replayed without extras, with --plot, with --mseed, and with both; every case is
# timed RUNS times per build, the builds taking turns, and the best wall and CPU (user + system)
# time is kept. Before timing, one run per build with every output on (recording, both lists, plot
# image, miniSEED archive) checks that the two builds write the same bytes.
# usage: scripts/throughput-export.sh [SECONDS_OF_STREAM] [RUNS]   (as throughput.sh)
#   VELMONT, VELMONT_SIM: the new build (default: the release build of this tree)
#   OLD_VELMONT: the build to compare with (none: the new build alone), as in throughput.sh;
#   TMPDIR: where files go.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
runs=${2:-5}
new=${VELMONT:-build/release/src/app/velmont}
old=${OLD_VELMONT:-}
sim=${VELMONT_SIM:-build/release/tools/velmont-sim}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start="2026-06-24 12:00:00"

builds=(new)
[[ -n "$old" ]] && builds=(old new)
program() { if [[ $1 == old ]]; then echo "$old"; else echo "$new"; fi; }

# usage: replay BUILD STREAM DIR EXTRA... (the PC clock is fixed, so the outputs can be compared)
replay() {
  local build=$1 stream=$2 dir=$3
  shift 3
  rm -rf "$dir" && mkdir -p "$dir"
  "$(program "$build")" --headless --port "$stream" --dir "$dir" --start-time "$start" "$@"
}

# usage: extras CASE; the options of a case, one per line
extras() {
  case $1 in
    plain) ;;
    plot) printf '%s\n' --plot "$work/plot.png" ;;
    mseed) printf '%s\n' --mseed "$work/archive" ;;
    both) printf '%s\n' --plot "$work/plot.png" --mseed "$work/archive" ;;
  esac
}

cases=(plain plot mseed both)
calc() { awk "BEGIN {printf \"%.2f\", $1}"; }
status=0
for spec in 3x1000 6x1840; do
  channels=${spec%x*} rate=${spec#*x}
  stream=$work/stream-$spec.bin
  "$sim" --out "$stream" --channels "$channels" --rate "$rate" --seconds "$seconds" --start "$start"
  cat "$stream" >/dev/null # into the page cache

  if [[ -n "$old" ]]; then
    for build in old new; do
      replay "$build" "$stream" "$work/check-$build/files" --save-stream --save-errors --save-shift \
        --plot "$work/check-$build/plot.png" --mseed "$work/check-$build/archive"
    done
    if diff -r "$work/check-old" "$work/check-new" >/dev/null; then
      echo "$spec: recording, lists, plot image and miniSEED archive identical (old, new)"
    else
      echo "$spec: OUTPUTS DIFFER between old and new:"
      diff -rq "$work/check-old" "$work/check-new" || true
      status=1
    fi
    rm -rf "$work/check-old" "$work/check-new"
  fi

  for _ in $(seq "$runs"); do
    for name in "${cases[@]}"; do
      mapfile -t options < <(extras "$name")
      for build in "${builds[@]}"; do
        rm -rf "$work/archive" "$work/dir" && mkdir -p "$work/dir"
        /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$(program "$build")" --headless --port "$stream" \
          --dir "$work/dir" --start-time "$start" "${options[@]}"
        awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$work/time.txt" >>"$work/$spec-$name-$build.txt"
      done
    done
  done

  printf '\n%s samples/s, %d s, %d bytes; best of %d runs (wall s / CPU s)\n' "$spec" "$seconds" \
    "$(stat -c %s "$stream")" "$runs"
  printf '%-7s' case
  for build in "${builds[@]}"; do printf ' %21s' "$build"; done
  printf '  %s\n' "new vs its plain replay (wall, CPU)"
  for name in "${cases[@]}"; do
    printf '%-7s' "$name"
    for build in "${builds[@]}"; do
      wall=$(sort -g -k1 "$work/$spec-$name-$build.txt" | head -1 | cut -d' ' -f1)
      cpu=$(sort -g -k2 "$work/$spec-$name-$build.txt" | head -1 | cut -d' ' -f2)
      printf ' %10s / %8s' "$wall" "$cpu"
    done
    plain_wall=$(sort -g -k1 "$work/$spec-plain-new.txt" | head -1 | cut -d' ' -f1)
    plain_cpu=$(sort -g -k2 "$work/$spec-plain-new.txt" | head -1 | cut -d' ' -f2)
    printf '  %sx, %sx\n' "$(calc "$wall / $plain_wall")" "$(calc "$cpu / $plain_cpu")"
  done
  rm -f "$stream"
done
exit "$status"
