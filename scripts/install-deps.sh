#!/usr/bin/env bash
# Installs, with apt-get, whatever of the build's Debian packages is missing.
#   scripts/install-deps.sh [web]
set -euo pipefail

packages=(cmake ninja-build g++ binutils libgtest-dev libbenchmark-dev
          qt6-base-dev qt6-image-formats-plugins fonts-comic-neue fonts-dejavu-core
          pkg-config desktop-file-utils dpkg-dev file libmpfr-dev lintian
          zlib1g-dev
          # the Python package: its extension, pip's offline install, its tests
          pybind11-dev python3-dev python3-pip python3-setuptools python3-wheel python3-build
          libjpeg-dev  # kr32 decodes JPEG with it; the package's damage check hears its warnings
          libpng-dev  # kr32 decodes PNG with it, and the package its 16-bit PNGs
          python3-numpy python3-pil python3-pytest python3-dask python3-distributed
          # its type stub, checked
          mypy)
# scripts/install-deps.sh web: what the browser page's build and its
# tests need instead (the browser is driven from npm's playwright-core).
if [ "${1:-}" = web ]; then
  packages=(cmake ninja-build emscripten chromium)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
