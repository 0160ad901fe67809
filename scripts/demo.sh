#!/usr/bin/env bash
# Installs what is missing, builds the optimised monitor and runs it on its simulated logger.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/src/app/velmont --demo "$@"
