#!/usr/bin/env bash
# Takes a screenshot of kr32demo under Xvfb into docs/ (default
# docs/kr32demo.png). An optional first argument names an effect to choose
# first, as the test-free way of showing a filled panel.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${2:-docs/kr32demo.png}
effect=${1:-}
packages=(xvfb xauth imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kr32demo
mkdir -p "$(dirname "$out")"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime KR32DEMO_CHOOSE=$effect xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash -c "
  build/release/bin/kr32demo & pid=\$!
  sleep 4
  import -window root -crop 800x560+0+0 +repage '$out'
  kill \$pid"
echo "wrote $out"
