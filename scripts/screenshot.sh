#!/usr/bin/env bash
# Runs `velmont --demo` on a virtual X display (Xvfb, 1280 x 1024) and captures the real screen (the
# X server's root window, read by ImageMagick's import) while data arrives, trimmed to the window.
#   scripts/screenshot.sh [OUT.png] [SECONDS]      default: docs/screenshot.png, 6 s
# With WM=1 openbox manages the window (title bar and frame in the picture).
# Uses build/release/src/app/velmont (built when missing) or $VELMONT_EXE.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshot.png}")"
seconds="${2:-6}"
exe="${VELMONT_EXE:-build/release/src/app/velmont}"
if [ ! -x "$exe" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target velmont
fi
exe="$(realpath "$exe")"
for tool in Xvfb import convert; do
  command -v "$tool" >/dev/null || { echo "$tool not found: scripts/setup.sh installs it" >&2; exit 1; }
done
mkdir -p "$(dirname "$out")"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"  # the demo records nothing, but keeps any file it makes out of the tree
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
if [ "${WM:-0}" = 1 ]; then
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" --demo >/dev/null 2>"$work/velmont.err" &
pids+=($!)
sleep "$seconds"
import -display "$display" -window root "$work/screen.png"
convert "$work/screen.png" -trim +repage "$out"
echo "screen captured to $out"
