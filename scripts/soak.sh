#!/usr/bin/env bash
# Soak run: the headless monitor records the simulated logger through a real pseudo-terminal at the
# fastest configuration the 460800 bit/s line carries (5 channels x 2000 samples/s = 42080 bytes/s,
# 91 % of the line's 46080), with the recording and both lists on, for SECONDS (default 1800).
# Afterwards it checks that
#   - the monitor stopped cleanly on SIGINT (exit 0, nothing on stderr);
#   - the recording holds the device's header and every stream byte after it exactly as the
#     simulator generates them (the same options written with --out), then the end stamp and 0xEF;
#   - no block, sps or second error was counted (the simulator injects none here);
#   - the monitor's resident memory did not grow after its warm-up (sampled from /proc).
# usage: scripts/soak.sh [SECONDS]
#   VELMONT, VELMONT_SIM: the programs (default: the release build); SOAK_DIR: keep the run's files
#   there (default: a temporary directory, removed at the end); SOAK_RSS_SLACK_KB: allowed growth (4096).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
seconds=${1:-1800}
velmont=${VELMONT:-build/release/src/app/velmont}
sim=${VELMONT_SIM:-build/release/tools/velmont-sim}
slack_kb=${SOAK_RSS_SLACK_KB:-4096}
channels=5 rate=2000 baud=460800 seed=7 start="2026-06-24 12:00:00"
if [ -n "${SOAK_DIR:-}" ]; then
  work=$SOAK_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
rec_dir=$work/run
rm -rf "$rec_dir" && mkdir -p "$rec_dir"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

sim_args=(--channels "$channels" --rate "$rate" --baud "$baud" --seed "$seed" --start "$start")
"$sim" --pty "${sim_args[@]}" >"$work/sim.out" 2>"$work/sim.err" &
simpid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
port=$(head -1 "$work/sim.out")
[ -n "$port" ] || { echo "velmont-sim did not start: $(cat "$work/sim.err")"; exit 1; }

"$velmont" --headless --port "$port" --baud "$baud" --channels "$channels" --rate "$rate" \
  --save-stream --save-errors --save-shift --dir "$rec_dir" --events >"$work/events.json" 2>"$work/velmont.err" &
monpid=$!

# Resident memory every 5 s: "elapsed-seconds kB".
: >"$work/rss.txt"
began=$SECONDS
while [ $((SECONDS - began)) -lt "$seconds" ] && kill -0 "$monpid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$monpid/status" 2>/dev/null)
  [ -n "$rss" ] && echo "$((SECONDS - began)) $rss" >>"$work/rss.txt"
  sleep 5
done
kill -INT "$monpid" 2>/dev/null
wait "$monpid"
status=$?
kill -TERM "$simpid" 2>/dev/null
wait "$simpid" 2>/dev/null
[ "$status" = 0 ] || fail "the monitor ended with status $status: $(cat "$work/velmont.err")"
[ -s "$work/velmont.err" ] && fail "the monitor wrote to stderr: $(head -c 300 "$work/velmont.err")"

# --- The recording against the generated stream ----------------------------------------------------
"$sim" --out "$work/reference.bin" "${sim_args[@]}" --seconds $((seconds + 120)) 2>>"$work/sim.err" ||
  fail "velmont-sim --out failed"
# Named after the first GPS block's UTC time (12:00:00 GPS is 11:59:42 UTC) and DEV_NO 001.
recording=$rec_dir/06241159.001
[ -f "$recording" ] || { fail "no recording named after the first GPS block: $(ls "$rec_dir")"; recording=/dev/null; }
byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }
rec_size=$(stat -c %s "$recording")
# The header block in the reference: its 0xF0 and the bytes up to the next marker.
header_at=$(LC_ALL=C grep -obUaP '\xF0' "$work/reference.bin" | head -1 | cut -d: -f1)
header_len=0
while [ "$(byte_at "$work/reference.bin" $((header_at + 1 + header_len)))" -lt 128 ]; do
  header_len=$((header_len + 1))
done
body_len=$((rec_size - 1 - header_len - 56 - 1))
stream_bytes=0
if [ "$body_len" -le 0 ]; then
  fail "the recording is too short ($rec_size bytes)"
else
  cmp -n $((1 + header_len)) "$recording" "$work/reference.bin" 0 "$header_at" >/dev/null ||
    fail "the recording does not begin with the device's header block"
  cmp -n "$body_len" "$recording" "$work/reference.bin" $((1 + header_len)) $((header_at + 1 + header_len)) ||
    fail "the recorded stream differs from the generated one"
  [ "$(byte_at "$recording" $((rec_size - 57)))" = 224 ] || fail "no end stamp (0xE0) after the stream"
  [ "$(byte_at "$recording" $((rec_size - 1)))" = 239 ] || fail "the recording does not end with 0xEF"
  stream_bytes=$body_len
fi

# --- Error counts ------------------------------------------------------------------------------------
last_text() { grep "\"$1\", \"text\"" "$work/events.json" | tail -1 | sed 's/.*"text": "\([^"]*\)".*/\1/'; }
blocks=$(last_text BlockErrorLabel) sps=$(last_text spsErrorLabel) sec=$(last_text SecErrorLabel)
# The one second error the rules give: the first second mark after the header has no blocks before
# it (counted 0, elapsed 1), and no GPS time yet ("::"). Anything else was not injected.
[ "$blocks" = 0 ] || fail "block errors counted: $blocks"
[ "$sps" = 0 ] || fail "sps errors counted: $sps"
[ "$sec" = 1 ] || fail "second errors counted: $sec (1 expected, the first mark)"
error_lines=$(wc -l <"$rec_dir/error.csv")
[ "$(cat "$rec_dir/error.csv")" = $':: ; 1; sec\r' ] ||
  fail "error.csv has $error_lines lines: $(head -3 "$rec_dir/error.csv")"
shift_lines=$(wc -l <"$rec_dir/shift.csv")

# --- Memory ------------------------------------------------------------------------------------------
warmup=$((seconds / 3 < 60 ? seconds / 3 : 60))
read -r first_t first_kb < <(head -1 "$work/rss.txt")
read -r warm_t warm_kb < <(awk -v w="$warmup" '$1 >= w {print; exit}' "$work/rss.txt")
read -r last_t last_kb < <(tail -1 "$work/rss.txt")
max_kb=$(awk 'BEGIN {m = 0} $2 > m {m = $2} END {print m}' "$work/rss.txt")
samples=$(wc -l <"$work/rss.txt")
if [ -z "${warm_kb:-}" ]; then
  fail "too few memory samples ($samples)"
elif [ "$last_kb" -gt $((warm_kb + slack_kb)) ]; then
  fail "resident memory grew from $warm_kb kB (at ${warm_t} s) to $last_kb kB"
fi

echo "soak: ${seconds} s, $channels channels x $rate samples/s at $baud bit/s through $port"
echo "  recorded stream bytes: $stream_bytes (header $header_len), identical to the generated stream"
echo "  errors: block ${blocks:-?}, sps ${sps:-?}, second ${sec:-?}; error.csv lines $error_lines; shift.csv lines $shift_lines"
echo "  RSS kB: first $first_kb (${first_t} s), after warm-up ${warm_kb:-?} (${warm_t:-?} s), last $last_kb (${last_t} s), max $max_kb; $samples samples"
if [ "$failures" = 0 ]; then echo "soak: PASS"; else echo "soak: FAIL ($failures)"; fi
[ "$failures" = 0 ]
