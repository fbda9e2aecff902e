#!/usr/bin/env bash
# Builds Korel32.dll for 64- and 32-bit Windows with MinGW-w64, checks both
# export tables, and runs the Windows test programs on each DLL under Wine,
# in a private, throw-away prefix (the window cases on a virtual X display):
# every case against the Linux build's results at each kernel level, the
# DLL as its callers use it, timings, and the sine and cosine digests.
#
# 32-bit programs run on Wine's 32-bit side (wine32:i386). Where this
# machine's kernel cannot run 32-bit code (some virtual machines cannot),
# they run on an emulated 32-bit x86 processor, qemu-user's, registered with
# binfmt_misc; Debian 12 needs the qemu of bookworm-backports for that (its
# own takes a minute to start each Wine process). Where none of this can be
# had, the script says so and fails. Installs what is missing with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
apt_install() {
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$@"
}

dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
packages=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 wine32:i386 xvfb xauth)
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
for loader in "$wine64" "$wine32"; do
  if [ ! -x "$loader" ]; then
    echo "windows.sh: $loader is missing after installing Wine; the Windows tests cannot run here." >&2
    exit 1
  fi
done

# Whether this machine runs 32-bit x86 programs (Wine's 32-bit loader is one).
runs_32_bit() { /lib/ld-linux.so.2 --version > /dev/null 2>&1; }
binfmt=/proc/sys/fs/binfmt_misc
if ! runs_32_bit; then
  echo "== this kernel runs no 32-bit code: 32-bit programs on qemu-user's emulated processor"
  qemu_version=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
  if [ -z "$qemu_version" ] || dpkg --compare-versions "$qemu_version" lt 1:8; then
    # qemu 8 and later keep MAP_FIXED_NOREPLACE, with which Wine reserves its
    # address space at once instead of probing it 64 KiB at a time.
    . /etc/os-release
    if [ "${VERSION_CODENAME:-}" = bookworm ]; then
      if ! apt-cache policy 2>/dev/null | grep -q "bookworm-backports"; then
        printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
          $sudo tee /etc/apt/sources.list.d/debian-backports.sources > /dev/null
      fi
      apt_install -t bookworm-backports qemu-user-static
    else
      apt_install qemu-user-static
    fi
  fi
  # The kernel hands 32-bit x86 programs to qemu; F opens qemu now, so that
  # it is found from any mount namespace, and a stale entry is replaced.
  [ -e "$binfmt/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt" 2> /dev/null || true
  if [ -e "$binfmt/register" ]; then
    [ -e "$binfmt/qemu-i386" ] && echo -1 | $sudo tee "$binfmt/qemu-i386" > /dev/null
    qemu=$(command -v qemu-i386-static || command -v qemu-i386)
    echo ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:FP" |
      $sudo tee "$binfmt/register" > /dev/null || true
  fi
  if ! runs_32_bit; then
    echo "windows.sh: 32-bit programs cannot run here, natively or emulated (qemu-user-static through" \
         "binfmt_misc): the 32-bit Korel32.dll cannot be tested, and that fails the test run." >&2
    exit 1
  fi
fi
# The kernel tries binfmt_misc's handlers before its own: with qemu's
# registered, 32-bit programs run emulated whether or not it could run them.
emulated=""
if grep -qx enabled "$binfmt/qemu-i386" 2> /dev/null; then
  emulated=1
  interpreter=$(sed -n 's/^interpreter //p' "$binfmt/qemu-i386")
  echo "32-bit programs run on $("$interpreter" --version | head -1)"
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
work=$(mktemp -d)
prefix=$(mktemp -d)
trap '"${wine64%/*}/wineserver" -k 2> /dev/null; "${wine64%/*}/wineserver" -w 2> /dev/null; rm -rf "$work" "$prefix"' EXIT
build/release/bin/kr32_gdi_cases "$work/cases.bin"
proof=$PWD/build/release/bin/kr32_trig_proof

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine64" wineboot --init > /dev/null 2>&1 || true

# Every Windows program runs under a time limit: a hang fails like a crash.
limit=900
failed=()
# run NAME [--display] [--last N] COMMAND...: runs a Windows program (on a
# virtual X display), shows its output (its last N lines when it passes) and
# notes NAME when it fails.
run() {
  local name=$1 display="" last="" status=0
  shift
  [ "$1" = --display ] && { display=1; shift; }
  [ "$1" = --last ] && { last=$2; shift 2; }
  if [ -n "$display" ]; then
    end_session  # a Wine session started without a display keeps none
    set -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
  timeout "$limit" "$@" > "$work/output" 2>&1 || status=$?
  grep -v "^X connection to" "$work/output" > "$work/shown" || true
  if [ $status -eq 0 ] && [ -n "$last" ]; then tail -n "$last" "$work/shown"; else cat "$work/shown"; fi
  if [ $status -ne 0 ]; then
    [ $status -eq 124 ] && echo "(stopped after $limit s)"
    failed+=("$bits-bit: $name")
    echo "FAILED: $bits-bit $name"
  fi
}
end_session() { "${wine64%/*}/wineserver" -k 2> /dev/null || true; "${wine64%/*}/wineserver" -w 2> /dev/null || true; }

for arch in x86_64 i686; do
  if [ $arch = x86_64 ]; then wine=$wine64 bits=64; else wine=$wine32 bits=32; fi
  dir="$work/$arch"
  mkdir -p "$dir/base" "$dir/v3"
  cp "build/win-$arch/bin/"{Korel32.dll,kr32_gdi_test.exe,kr32_caller_test.exe,kr32_trig_digest.exe} "$dir/"
  for level in base v3; do cp "build/win-$arch/bin/levels/$level/Korel32.dll" "$dir/$level/"; done
  cd "$dir"
  on_qemu=""
  [ $bits = 32 ] && [ -n "$emulated" ] && on_qemu=1

  echo "== $bits-bit Korel32.dll: the cases on Wine's GDI${on_qemu:+, on the processor qemu emulates (AVX2, no AVX-512)}"
  # The DLL at the best kernel level this processor has, then held to the
  # AVX2 level and to the baseline.
  run "cases" "$wine" kr32_gdi_test.exe Korel32.dll ../cases.bin
  # The same cases with every call cut into bands of 16 pixels run on
  # threads: the pixels of one thread (the Linux build's, made serially).
  for threads in $([ $bits = 64 ] && echo 2 7 || echo 3); do
    echo "-- $threads threads, every call in bands of 16 pixels"
    run "cases, $threads threads" --last 1 env KR32_THREADS=$threads KR32_BAND_PIXELS=16 \
      "$wine" kr32_gdi_test.exe Korel32.dll ../cases.bin
  done
  for level in v3 base; do
    echo "-- kernels held to level $level"
    run "cases, level $level" --last 1 "$wine" kr32_gdi_test.exe "$level/Korel32.dll" ../cases.bin
  done
  if [ -n "$on_qemu" ]; then
    echo "-- on an emulated processor with SSE2 and nothing later (qemu's athlon): the baseline, and no later instruction"
    run "cases on an SSE2 processor" --last 2 env QEMU_CPU=athlon "$wine" kr32_gdi_test.exe Korel32.dll ../cases.bin
  fi
  echo "-- KR2TrsptRgn and KR2ZSave on windows of Wine's own, shown on a virtual X display"
  run "window cases" --display --last 1 "$wine" kr32_gdi_test.exe Korel32.dll ../cases.bin --windows
  echo "-- the DLL as its callers use it"
  run "caller test" --display "$wine" kr32_caller_test.exe Korel32.dll
  end_session
  if [ -n "$on_qemu" ]; then
    echo "-- no timings: on an emulated processor they would measure the emulator"
  else
    echo "-- milliseconds a call"
    run "speed" "$wine" kr32_gdi_test.exe Korel32.dll --speed
    echo "-- kernels held to the baseline"
    run "speed, baseline" "$wine" kr32_gdi_test.exe base/Korel32.dll --speed
  fi

  echo "-- sine and cosine: the same doubles as the Linux build"
  # The wave's columns, a band of angles and every 4099th angle of all 2^32.
  for args in "wave" "angles -400000 400000" "angles -2147483648 2147483647 4099"; do
    linux=$("$proof" $args | sed -n 's/.*digest \([0-9a-f]*\)$/\1/p')
    windows=$(timeout "$limit" "$wine" kr32_trig_digest.exe $args | tr -d '\r' || true)
    if [ -n "$linux" ] && [ "$linux" = "$windows" ]; then
      echo "$args: digest $linux on both"
    else
      echo "$args: Linux $linux, Windows $windows: DIFFERENT"
      failed+=("$bits-bit: digest of $args")
    fi
  done
  cd - > /dev/null
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "windows.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "== both DLLs: every Windows test passed"
