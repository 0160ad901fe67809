#!/usr/bin/env bash
# Fails, naming the files, when a C++ file differs from its clang-format layout (.clang-format) or a
# script in scripts/ has shellcheck findings. Only reads files; fix the layout with clang-format -i.
set -euo pipefail
cd "$(dirname "$0")/.."

# Tracked files and new ones not yet added (but not the ignored build trees).
files() { git ls-files -z --cached --others --exclude-standard -- "$@"; }

status=0
mapfile -t unformatted < <(files '*.cpp' '*.h' | xargs -0 -P 2 -n 40 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#unformatted[@]})); then
  echo "check-style: not clang-formatted (clang-format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  status=1
fi

mapfile -d '' -t scripts < <(files 'scripts/*.sh')
if ! shellcheck --format=gcc "${scripts[@]}" >&2; then
  echo "check-style: shellcheck findings in the scripts above" >&2
  status=1
fi
exit "$status"
