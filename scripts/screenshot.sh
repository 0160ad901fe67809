#!/usr/bin/env bash
# Runs `velmont --demo` on a virtual X display (Xvfb) and saves a picture of the window, taken by
# the window itself after a few seconds of live data (the boot window goes to OUT-boot.png).
#   scripts/screenshot.sh [OUT.png] [SECONDS]      default: docs/screenshot.png, 12 s (one 8 s screen)
# Uses build/release/src/app/velmont (built when missing) or $VELMONT_EXE.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshot.png}")"
seconds="${2:-12}"
exe="${VELMONT_EXE:-build/release/src/app/velmont}"
if [ ! -x "$exe" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target velmont
fi
exe="$(realpath "$exe")"
mkdir -p "$(dirname "$out")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"  # the demo records nothing, but keeps any file it makes out of the tree
export VELMONT_GRAB="$out" VELMONT_GRAB_AFTER_MS=$((seconds * 1000))
if command -v xvfb-run >/dev/null; then
  # A 1280 x 1024 screen: the window takes its tall-screen size (795 pixels, plot 542 high).
  xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --demo
else
  echo "xvfb-run not found (apt-get install xvfb xauth); using Qt's offscreen platform" >&2
  QT_QPA_PLATFORM=offscreen "$exe" --demo
fi
