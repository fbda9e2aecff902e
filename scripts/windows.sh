#!/usr/bin/env bash
# Builds Korel32.dll for 64- and 32-bit Windows with MinGW-w64, checks both
# export tables, and runs the Windows test program under wine64 (in a
# private, throw-away prefix, the window cases on a virtual X display)
# against the Linux build's results. Installs
# what is missing with apt-get. 32-bit programs cannot run on this kind of
# machine, so the 32-bit DLL is checked by its export table only.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
if [ -z "$wine" ]; then
  echo "windows.sh: wine64 cannot be found after installing it; the Windows test cannot run here." >&2
  exit 1
fi

jobs=$(nproc)
for arch in x86_64 i686; do
  echo "== Korel32.dll, $arch"
  cmake -S . -B "build/win-$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="windows/mingw-$arch.cmake" > /dev/null
  cmake --build "build/win-$arch" -j "$jobs"
  windows/check_exports.sh "build/win-$arch/bin/Korel32.dll" "$arch-w64-mingw32-objdump"
done

echo "== the Linux build's results"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$jobs" --target kr32_gdi_cases kr32_trig_proof
cases=$(mktemp -d)
prefix=$(mktemp -d)
trap '"${wine%/*}/wineserver" -w 2> /dev/null; rm -rf "$cases" "$prefix"' EXIT
build/release/bin/kr32_gdi_cases "$cases/cases.bin"
cp build/win-x86_64/bin/Korel32.dll build/win-x86_64/bin/kr32_gdi_test.exe build/win-x86_64/bin/kr32_trig_digest.exe "$cases/"
for level in base v3; do
  mkdir "$cases/$level"
  cp "build/win-x86_64/bin/levels/$level/Korel32.dll" "$cases/$level/"
done
proof=$PWD/build/release/bin/kr32_trig_proof

echo "== the same cases on Wine's GDI"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot --init > /dev/null 2>&1 || true
cd "$cases"
# The DLL at the best kernel level this processor has, then held to the
# AVX2 level and to the baseline.
"$wine" kr32_gdi_test.exe Korel32.dll cases.bin
for level in v3 base; do
  echo "-- kernels held to level $level"
  "$wine" kr32_gdi_test.exe "$level/Korel32.dll" cases.bin | tail -1
done
echo "-- KR2TrsptRgn and KR2ZSave on windows of Wine's own, shown on a virtual X display"
# A Wine session started without a display keeps none: end it first.
"${wine%/*}/wineserver" -k 2> /dev/null || true
"${wine%/*}/wineserver" -w 2> /dev/null || true
xvfb-run -a -s "-screen 0 1280x1024x24" "$wine" kr32_gdi_test.exe Korel32.dll cases.bin --windows 2>&1 |
  grep -v "^X connection to"
"$wine" kr32_gdi_test.exe Korel32.dll --speed
echo "-- kernels held to the baseline"
"$wine" kr32_gdi_test.exe base/Korel32.dll --speed

echo "== sine and cosine: the same doubles as the Linux build"
# The wave's columns, a band of angles and every 4099th angle of all 2^32.
trig_failed=0
for args in "wave" "angles -400000 400000" "angles -2147483648 2147483647 4099"; do
  linux=$("$proof" $args | sed -n 's/.*digest \([0-9a-f]*\)$/\1/p')
  windows=$("$wine" kr32_trig_digest.exe $args | tr -d '\r')
  if [ -n "$linux" ] && [ "$linux" = "$windows" ]; then
    echo "$args: digest $linux on both"
  else
    echo "$args: Linux $linux, Windows $windows: DIFFERENT" >&2
    trig_failed=1
  fi
done
exit $trig_failed
