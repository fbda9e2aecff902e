#!/usr/bin/env bash
# Takes a screenshot of kr32demo, as a user sees it with KR2Blur chosen,
# under a virtual display: docs/kr32demo.png (or the file given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/kr32demo.png}

scripts/install-deps.sh
missing=()
for p in xvfb xauth xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kr32demo

mkdir -p "$(dirname "$out")"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# The third item of the effect list: KR2Blur.
XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash -c "
  build/release/bin/kr32demo & pid=\$!
  sleep 3
  xdotool mousemove 650 108 click 1
  sleep 1
  import -window root -crop 790x550+0+0 +repage '$out'
  kill \$pid"
echo "wrote $out"
