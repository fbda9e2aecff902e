#!/usr/bin/env bash
# Proves the library's sine and cosine correctly rounded on every argument
# the effects can pass: the wave's columns 0..65534 and, for the rotations,
# Angle * 3.14159265358979 / 180 for all 2^32 angles (about 25 minutes on
# two cores). Prints the digests the Windows test compares its doubles with.
# Uses the release build (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
proof=build/release/bin/kr32_trig_proof
[ -x "$proof" ] || { echo "prove-trig.sh: build the release tree first (scripts/test.sh)" >&2; exit 1; }
"$proof" wave
"$proof" error 1000000
"$proof" angles -2147483648 2147483647
