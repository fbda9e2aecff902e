#!/bin/bash
# Makes the Debian packages from the build and checks what each holds: the
# shared libraries with shlibs and the ldconfig trigger, the development
# files apart, stripped programs with compressed pages and icons, a
# copyright file and changelog in each; then lintian, where it is
# installed, must report no error (what it reports is printed).
# Arguments: the build folder, a scratch folder.
set -euo pipefail
build=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" > "$scratch/cpack.log" ||
  { cat "$scratch/cpack.log"; exit 1; }
cd "$scratch"
fail() { echo "package: $*" >&2; exit 1; }
python=$(ls python3-korel32_*.deb 2> /dev/null || true)
for p in libkorel32-1 libkorel32-dev korel32 ${python:+python3-korel32}; do
  deb=$(ls ${p}_*.deb 2> /dev/null) || fail "no $p package"
  contents=$(dpkg-deb -c "$deb")
  grep -q "usr/share/doc/$p/copyright$" <<< "$contents" || fail "$p has no copyright file"
  grep -q "usr/share/doc/$p/changelog.gz$" <<< "$contents" || fail "$p has no changelog"
  mkdir -p "x/$p" && dpkg-deb -x "$deb" "x/$p" && dpkg-deb -e "$deb" "x/$p/DEBIAN"
done
libs=x/libkorel32-1 dev=x/libkorel32-dev programs=x/korel32
grep -q "^libKorel32 1 libkorel32-1" "$libs/DEBIAN/shlibs" || fail "no shlibs entry for libKorel32"
grep -qx "activate-noawait ldconfig" "$libs/DEBIAN/triggers" || fail "no ldconfig trigger"
ls "$libs"/usr/lib/libKorel32.so.1 "$libs"/usr/lib/libkr32platform.so.1 > /dev/null
[[ ! -e $libs/usr/lib/libKorel32.so ]] || fail "the unversioned link belongs to the -dev package"
ls "$dev"/usr/lib/libKorel32.so "$dev"/usr/include/korel32/korel32.h "$dev"/usr/lib/pkgconfig/korel32.pc > /dev/null
grep -q "libkorel32-1 (= " <<< "$(dpkg-deb -f libkorel32-dev_*.deb Depends)" || fail "-dev does not depend on its library"
grep -q "qt6-image-formats-plugins" <<< "$(dpkg-deb -f korel32_*.deb Depends)" || fail "no dependency on Qt's image plugins"
for f in "$programs"/usr/bin/kr32 "$programs"/usr/bin/kr32demo "$libs"/usr/lib/libKorel32.so.1; do
  ! grep -q "\.symtab" <<< "$(readelf -S "$f")" || fail "$f is not stripped"
done
for page in kr32 kr32demo; do
  gzip -t "$programs/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz"
done
for size in 16 32 48 64 128 256; do
  icon=$programs/usr/share/icons/hicolor/${size}x${size}/apps/kr32demo.png
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "no $size x $size icon"
done
if [[ -n $python ]]; then
  # The Python package imports from where it is installed, over the
  # packaged libraries, and runs an effect.
  grep -q "python3-numpy" <<< "$(dpkg-deb -f "$python" Depends)" || fail "python3-korel32 does not depend on NumPy"
  grep -q "libkorel32-1 (= " <<< "$(dpkg-deb -f "$python" Depends)" || fail "python3-korel32 does not depend on its library"
  ! readelf -d x/python3-korel32/usr/lib/python3/dist-packages/korel32/_native.*.so | grep -q "R.*PATH" ||
    fail "the Python module keeps a run path"
  grep -q "py3compile -p python3-korel32" x/python3-korel32/DEBIAN/postinst || fail "python3-korel32 is not byte-compiled"
  grep -q "py3clean -p python3-korel32" x/python3-korel32/DEBIAN/prerm || fail "python3-korel32 leaves __pycache__"
  ls x/python3-korel32/usr/lib/python3/dist-packages/korel32/{__init__.pyi,py.typed,files.py} > /dev/null
  ! grep -q "54 " <<< "$(dpkg-deb -f "$python" Description)" || fail "python3-korel32 counts the exports, not its effects"
  (cd / && PYTHONPATH=$scratch/x/python3-korel32/usr/lib/python3/dist-packages LD_LIBRARY_PATH=$scratch/$libs/usr/lib \
     /usr/bin/python3 -c "import numpy, korel32; assert korel32.invert(numpy.zeros((2, 3, 3), numpy.uint8)).min() == 255") ||
    fail "the installed korel32 does not run"
fi
echo "packages: $(ls ./*.deb | xargs -n1 basename | tr '\n' ' ')"

if ! command -v lintian > /dev/null; then
  echo "lintian: not installed, not run" | tee lintian.log
  exit 0
fi
lintian --tag-display-limit 0 ./*.deb 2>&1 | grep -v "running with root privileges" | tee lintian.log || true
errors=$(grep -c "^E: " lintian.log || true)
warnings=$(grep -c "^W: " lintian.log || true)
echo "lintian: $errors errors, $warnings warnings" | tee -a lintian.log
[[ $errors == 0 ]]
