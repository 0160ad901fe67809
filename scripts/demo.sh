#!/usr/bin/env bash
# Installs what is missing, builds the optimised monitor and runs it on its simulated logger.
# Without a display it runs the demo on a virtual one (Xvfb) for a while and saves a picture of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/src/app/velmont --demo "$@"
fi
echo "No display here: running the demo on a virtual display for 15 s instead."
scripts/screenshot.sh build/demo-screenshot.png 15
echo "Picture of the running monitor: build/demo-screenshot.png"
echo "On a desktop, scripts/demo.sh opens the window itself (or: xvfb-run -a build/release/src/app/velmont --demo)."
