#!/usr/bin/env bash
# Builds the browser page into build/web/site (or the folder given): the
# module twice with Debian's emscripten, SIMD128 alone (korel32.js) and
# SIMD128 with threads (korel32-threads.js), and the page beside them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web

# emscripten runs its tools with node; the modules it needs are Debian's.
export NODE_PATH=/usr/share/nodejs
site=$(realpath -m "${1:-build/web/site}")
jobs=$(nproc)
mkdir -p build/web
for build in simd threads; do
  threads=OFF
  [ "$build" = threads ] && threads=ON
  emcmake cmake -S . -B "build/web/$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR32_WEB_THREADS=$threads \
    -DKR32_WEB_SITE="$site" -Wno-dev > "build/web/$build.configure.log" 2>&1 \
    || { cat "build/web/$build.configure.log"; exit 1; }
  cmake --build "build/web/$build" -j "$jobs"
done
echo "The page is in $site"
