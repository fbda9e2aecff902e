#!/usr/bin/env bash
# Builds the browser page into build/web/site (or the folder given): the
# module twice with Debian's emscripten, SIMD128 alone (korel32.js) and
# SIMD128 with threads (korel32-threads.js), the page beside them, and the
# page's picture decoders from npm (web/package.json) bundled by esbuild
# into decoders.js.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web

# emscripten runs its tools with node; the modules it needs are Debian's.
export NODE_PATH=/usr/share/nodejs
site=$(realpath -m "${1:-build/web/site}")
# At most 6 compile jobs: the machine is shared.
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
mkdir -p build/web
for build in simd threads; do
  threads=OFF
  [ "$build" = threads ] && threads=ON
  emcmake cmake -S . -B "build/web/$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR32_WEB_THREADS=$threads \
    -DKR32_WEB_SITE="$site" -Wno-dev > "build/web/$build.configure.log" 2>&1 \
    || { cat "build/web/$build.configure.log"; exit 1; }
  cmake --build "build/web/$build" -j "$jobs"
done

# The decoders the page imports (decode.js): PNG (fast-png, and fflate's
# inflater it uses) and GIF (omggif), one ES module in the page's folder.
(cd web && npm ci --no-audit --no-fund --loglevel=error)
# Their licences (MIT, each asking for its notice) go beside it.
decoders="fast-png fflate iobuffer omggif"
(cd web && ./node_modules/.bin/esbuild --bundle --format=esm --minify --log-level=warning \
   --banner:js="/* $(for p in $decoders; do node -p "require('./node_modules/$p/package.json').version" | sed "s/^/$p /"; done | paste -sd, -), each MIT: decoders-licences.txt */" \
   --sourcefile=decoders.js --outfile="$site/decoders.js") <<'EOF'
export { decode as decodePng } from 'fast-png';
export { Unzlib } from 'fflate';
export { GifReader } from 'omggif';
EOF
for p in $decoders; do
  echo "== $p"
  if [ -f "web/node_modules/$p/LICENSE" ]; then cat "web/node_modules/$p/LICENSE"; else sed -n '1,/^$/p' "web/node_modules/$p/$p.js"; fi
done > "$site/decoders-licences.txt"
echo "The page is in $site"
