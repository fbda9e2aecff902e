#!/usr/bin/env bash
# Builds everything and starts kr32demo. Without a display it says so and
# shows how to start it anyway.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

program=$(pwd)/build/release/bin/kr32demo
echo "Every effect can be tried in a browser too: scripts/playground.sh builds and serves the page on 127.0.0.1."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "kr32demo is built, but there is no display to show it on; start it under a virtual one with: xvfb-run -a -s '-screen 0 1280x800x24' $program"
  exit 0
fi
exec "$program"
