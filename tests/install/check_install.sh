#!/bin/bash
# Installs the build into a fresh prefix, then builds the consumer program
# against it twice, with find_package and with pkg-config, and runs both.
# Arguments: the build folder, this folder, a scratch folder.
set -euo pipefail
build=$1 here=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"

cmake -S "$here" -B "$scratch/with-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$scratch/configure.log"
cmake --build "$scratch/with-cmake" > "$scratch/build.log"
"$scratch/with-cmake/consumer"
echo "find_package: built and ran"

libdir=$(dirname "$(find "$prefix" -name korel32.pc)")/..
export PKG_CONFIG_PATH=$libdir/pkgconfig
c++ -std=c++17 "$here/consumer.cpp" -o "$scratch/consumer-pc" $(pkg-config --cflags --libs korel32)
LD_LIBRARY_PATH=$libdir "$scratch/consumer-pc"
echo "pkg-config: built and ran"
