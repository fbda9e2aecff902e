#!/usr/bin/env bash
# variant_archive.sh NM OBJCOPY AR LEVEL OUTPUT.a OBJECT...
#
# Archives the library's objects compiled for one kernel level with the
# symbols they define renamed, so that several copies of the library, each
# compiled for its own instruction set, link into one DLL:
#  - the effects' bodies get the level's suffix in place of "_effect"
#    (KR2Blur_effect -> KR2Blur_v3; on 32-bit Windows _KR2Blur_effect@28 ->
#    _KR2Blur_v3@28), for the dispatcher to call;
#  - for the levels above the baseline, every other symbol they define gets
#    the level's prefix, so no function, inline or template instance, is
#    shared between levels (the linker would otherwise keep one copy of an
#    inline function for all, maybe one that needs AVX2). Symbols they only
#    use (the GDI, the C++ runtime, the seam) stay as they are.
set -euo pipefail
nm=$1 objcopy=$2 ar=$3 level=$4 output=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No thread_local object of the DLL may have a destructor: 32-bit MinGW-w64
# (GCC 12) calls those at thread exit without `this` in ECX (GCC bug 83562),
# which corrupts the heap; and one registered by a DLL that is unloaded
# before the thread ends would be called in unmapped code.
if "$nm" -u "$@" 2>/dev/null | grep -q '_cxa_thread_atexit'; then
  echo "variant_archive.sh: a thread_local object with a destructor in:" >&2
  for object in "$@"; do
    "$nm" -u "$object" 2>/dev/null | grep -q '_cxa_thread_atexit' && echo "  $object" >&2
  done
  exit 1
fi

"$nm" -g --defined-only --format=posix "$@" 2>/dev/null | awk 'NF >= 2 && $1 !~ /:$/ { print $1 }' | sort -u |
  while read -r symbol; do
    if [[ $symbol =~ ^(_?KR2[A-Za-z0-9]+)_effect(@[0-9]+)?$ ]]; then
      echo "$symbol ${BASH_REMATCH[1]}_$level${BASH_REMATCH[2]}"
    elif [ "$level" != base ]; then
      echo "$symbol kr32_${level}_$symbol"
    fi
  done > "$work/renames"

# The linker keeps one of the COMDAT sections (.text$NAME, .rdata$NAME, ...)
# that share a name: above the baseline, they are renamed apart as well.
objdump=${objcopy%objcopy}objdump
mkdir "$work/objects"
i=0
for object in "$@"; do
  i=$((i + 1))
  sections=()
  if [ "$level" != base ]; then
    while read -r section; do
      renamed="${section%%\$*}\$kr32_${level}_${section#*\$}"
      sections+=(--rename-section "$section=$renamed" --redefine-sym "$section=$renamed")
    done < <("$objdump" -h "$object" | awk '$2 ~ /\$/ { print $2 }' | sort -u)
  fi
  "$objcopy" --redefine-syms="$work/renames" "${sections[@]}" "$object" "$work/objects/$i-$(basename "$object")"
done
rm -f "$output"
"$ar" qcs "$output" "$work"/objects/*

# Above the baseline, nothing the archive defines may keep a shared name.
if [ "$level" != base ]; then
  shared=$("$nm" -g --defined-only --format=posix "$output" 2>/dev/null |
    awk 'NF >= 2 && $1 !~ /:$/ { print $1 }' | grep -Ev "^(kr32_${level}_|_?KR2[A-Za-z0-9]+_${level}(@[0-9]+)?$)" || true)
  shared+=$("$objdump" -h "$output" | awk '$2 ~ /\$/ { print $2 }' | grep -v "\\\$kr32_${level}_" || true)
  if [ -n "$shared" ]; then
    echo "variant_archive.sh: level $level still shares these names:" >&2
    echo "$shared" | sort -u | head -20 >&2
    exit 1
  fi
fi
