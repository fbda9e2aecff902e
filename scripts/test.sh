#!/usr/bin/env bash
# Builds and runs every test: a normal optimised build (once more with pixel
# views checked), then one with AddressSanitizer and UndefinedBehaviorSanitizer;
# then the tests that run threads once more under ThreadSanitizer; the
# browser page's builds in a real browser.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

echo "== optimised build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"
echo "== the Debian packages (test debian_package), as lintian found them"
cat build/release/tests/package_check/lintian.log

echo "== the browser page: both WebAssembly builds, in Debian's chromium, each digest against kr32's"
scripts/build-web.sh
(cd web && npm ci --no-audit --no-fund --loglevel=error)
KR32_BINARY=$PWD/build/release/bin/kr32 node --test web/tests/

echo "== the same tests with pixel views checked: each view a copy, written back only when declared changed"
KR32_CHECK_VIEWS=1 ctest --test-dir build/release --output-on-failure -j "$jobs" -E '^(install_and_build_against|debian_package|desktop_entry|bench_smoke|demo_bench_smoke|cli_bench_smoke|python_pip_install)$'

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR32_SANITIZE=ON -DKR32_BENCH=OFF -DKR32_PYTHON=OFF
cmake --build build/sanitize -j "$jobs"
# intercept_tls_get_addr=0: GCC 12's runtime takes some blocks of a shared
# library's thread-local storage for glibc 2.19's and its leak check dies
# reading them ("Tracer caught signal 11").
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== ThreadSanitizer build: the tests that run threads"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR32_THREAD_SANITIZE=ON -DKR32_BENCH=OFF -DKR32_PYTHON=OFF -DKR32_DEMO=OFF -DKR32_CLI=OFF
cmake --build build/tsan -j "$jobs" --target Korel32 core_tests spatial_tests platform_tests exports_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" \
  -R '(Thread|^Random\.|^RandomEffects\.|^Laser\.|^Papers\.Offsets|^Library\.|^Bands\.)'

echo "== Windows: both DLLs, their export tables, and the Windows tests under Wine, 64- and 32-bit"
scripts/windows.sh
