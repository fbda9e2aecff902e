#!/usr/bin/env bash
# Makes the demo's pictures again from the CC0 photographs that Debian's
# python3-skimage ships (see demo/assets/README.md). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
assets=$(pwd)/demo/assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download python3-skimage >/dev/null && dpkg-deb -x python3-skimage_*.deb x)
data=$work/x/usr/lib/python3/dist-packages/skimage/data
convert "$data/chelsea.png" -resize '320x213!' -type TrueColor "BMP3:$assets/mamm.bmp"
convert "$data/coffee.png" -gravity center -crop 300x300+0+0 +repage -resize '72x72!' -type TrueColor "BMP3:$assets/pic02.bmp"
# The about box's picture, 77 x 95: the cat's face.
convert "$data/chelsea.png" -crop 240x296+110+0 +repage -resize '77x95!' -depth 8 "$assets/dessin1.png"
echo "made $assets/mamm.bmp, $assets/pic02.bmp and $assets/dessin1.png"

# The program's icon, drawn here: a K on the swatch colours of the panel.
convert -size 64x64 xc:none -fill '#c00000' -draw "roundrectangle 2,2 61,61 12,12" \
  -fill '#ffe0c0' -draw "roundrectangle 8,8 55,55 8,8" \
  -fill '#c00000' -font DejaVu-Sans-Bold -pointsize 40 -gravity center -annotate +0+1 'K' \
  -depth 8 "$assets/kr32demo.png"
echo "made $assets/kr32demo.png"
