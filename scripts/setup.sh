#!/usr/bin/env bash
# Installs what velmont needs on Debian 12 when it is missing (no-op when everything is there).
set -euo pipefail
packages=(build-essential cmake ninja-build qt6-base-dev qt6-serialport-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth libgl-dev clang libclang-rt-14-dev clang-format shellcheck
          libmseed-dev pkg-config mseed2sac openbox imagemagick x11-utils xdotool)
# The miniSEED tests read the archive with seisplotjs (npm); a Node.js that brings its own npm counts.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
