#!/usr/bin/env bash
# Fuzzes the engine for as long as asked: builds the clang libFuzzer build (preset `fuzz`) and runs
# its target over the committed seeds plus a work corpus that keeps every new find (build/fuzz/
# work-corpus, not committed). A crash, a broken invariant or a hang does not end the run: the input
# is kept in build/fuzz/findings/ and fuzzing goes on; the findings are replayed and listed at the end.
#
#   scripts/fuzz.sh [SECONDS] [libFuzzer flags...]     (default 600 s; one job)
#   e.g. scripts/fuzz.sh 3600 -jobs=2                  # two processes in parallel
#
# Exit status: 0 when nothing was found, 1 when there are findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
[[ $# -gt 0 ]] && shift
jobs=1
extra=()
for flag in "$@"; do
  case $flag in
    -jobs=*) jobs=${flag#-jobs=} ;;
    *) extra+=("$flag") ;;
  esac
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

exe=build/fuzz/tests/fuzz/fuzz_stream_loop
work=build/fuzz/work-corpus
findings=build/fuzz/findings
mkdir -p "$work" "$findings"

echo "fuzzing for ${seconds} s with ${jobs} job(s); finds go to ${work}, findings to ${findings}"
# Fork mode runs the target in child processes, merges their new inputs into the work corpus and,
# with -ignore_crashes, keeps going after a finding.
status=0
"$exe" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -max_len=24576 -dict=tests/fuzz/stream.dict -artifact_prefix="$findings/" -print_final_stats=1 \
  ${extra[@]+"${extra[@]}"} "$work" tests/fuzz/corpus || status=$?

shopt -s nullglob
found=("$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*)
echo "work corpus: $(find "$work" -type f | wc -l) inputs"
if [[ ${#found[@]} -eq 0 ]]; then
  echo "no findings (fuzzer exit status ${status})"
  exit 0
fi
echo "${#found[@]} finding(s):"
for f in "${found[@]}"; do
  echo "== $f"
  "$exe" -runs=1 "$f" 2>&1 | grep -E "invariant broken|differ|window write|only fed|differs|ERROR: |SUMMARY: |I/O error" | head -8 || true
done
exit 1
