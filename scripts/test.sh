#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test (with arguments: the
# tests ctest selects by them, e.g. -R framing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The layout of the C++ files and the scripts' shellcheck findings, first: a few seconds.
scripts/check-style.sh
cmake --preset dev
cmake --build --preset dev
# The full run also builds the clang libFuzzer target (engine only): the seed corpus is replayed and
# it fuzzes for a short fixed time with coverage feedback. scripts/fuzz.sh fuzzes for longer.
if [[ $# -eq 0 ]]; then
  cmake --preset fuzz
  cmake --build --preset fuzz
  ctest --preset fuzz
fi
# Every test of the sanitizer build, last, so that its summary closes the run.
ctest --preset dev "$@"
