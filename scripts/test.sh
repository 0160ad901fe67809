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
if [[ $# -gt 0 ]]; then
  exec ctest --preset dev "$@"
fi
ctest --preset dev --label-exclude live
# The tests against the reference peers (label live) are given one more try each: one of them once
# hung on a clean run and never since. A test that hangs prints its stacks and its peers first, so
# a retry is never silent (tests/live/HangReport.h).
ctest --preset dev --label-regex live --repeat until-pass:2
