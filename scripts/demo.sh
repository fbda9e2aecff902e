#!/usr/bin/env bash
# Builds everything. The demonstration program is not written yet: until it
# is, this prints where the library and the benchmark are.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

echo
echo "Korel32 library:  $(pwd)/build/release/bin/libKorel32.so"
echo "Platform layer:   $(pwd)/build/release/bin/libkr32platform.so"
echo "Public headers:   $(pwd)/library/core/korel32.h, $(pwd)/platform/include/kr32_platform.h"
echo "Benchmark:        $(pwd)/build/release/bin/kr32_bench"
echo "(The demonstration program kr32demo is not built yet.)"
