#!/usr/bin/env bash
# Takes the README's screenshots of kr32demo under a virtual display, driving
# it with the mouse as a user would: docs/kr32demo.png (KR2Blur chosen) and
# runs on a circle, a polygon and the whole picture, character art and the
# about box.
set -euo pipefail
cd "$(dirname "$0")/.."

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
mkdir -p docs

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cat > "$runtime/drive.sh" <<'DRIVE'
set -eu
# Places on the screen at 96 DPI: rows of the effect list, the Selection
# menu's entries, the Start and Undo button.
row() { echo $((78 + 15 * $1)); }
choose() { xdotool mousemove 650 "$(row "$1")" click 1; sleep 0.5; }
mode() { xdotool mousemove 143 8 click 1; sleep 0.4; xdotool mousemove 170 "$1" click 1; sleep 0.4; }
start() { xdotool mousemove 736 462 click 1; sleep 1.5; }
shot() { import -window root -crop 790x550+0+0 +repage "docs/$1"; }

build/release/bin/kr32demo & pid=$!
sleep 3
choose 2; shot kr32demo.png                          # KR2Blur chosen
choose 19; mode 30                                   # KR2Invert on a circle
xdotool mousemove 170 110 mousedown 1 mousemove 200 120 mousemove 232 118 mouseup 1; sleep 0.3
start; shot run-circle.png
start                                                # Undo
choose 16; mode 52                                   # KR2GreyScale on a polygon
for p in "60 40" "300 60" "250 200" "120 180"; do xdotool mousemove $p click 1; sleep 0.2; done
xdotool click 3; sleep 0.3                           # the right button closes it
start; shot run-polygon.png
start                                                # Undo
choose 5; mode 96                                    # KR2Emboss on the whole picture
start; shot run-whole.png
start                                                # Undo
# Coloured character art: KR2Ascii > Colors > Characters.
xdotool mousemove 199 8 click 1; sleep 0.5; xdotool mousemove 215 52; sleep 0.6
xdotool mousemove 300 52 mousemove 390 53 click 1; sleep 1.5
shot character-art.png
start                                                # Undo
xdotool mousemove 271 8 click 1; sleep 0.5; xdotool mousemove 290 30 click 1; sleep 1   # ? > About
import -window root -crop 340x260+470+120 +repage docs/about-box.png
kill $pid
DRIVE
XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$runtime/drive.sh"
echo "wrote docs/kr32demo.png, docs/run-*.png, docs/character-art.png and docs/about-box.png"
