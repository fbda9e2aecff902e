#!/usr/bin/env bash
# Checks a Korel32.dll's export table: exactly the 54 names of
# tests/exported_names.txt, undecorated, with ordinals 1 to 54 in alphabetical
# order (case-insensitive: KR23DSystem first, KR2ZSave last).
# Arguments: the DLL, the objdump that reads it.
set -euo pipefail
dll=$1 objdump=$2
here=$(cd "$(dirname "$0")/.." && pwd)
dump=$("$objdump" -p "$dll")
table=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\]' |
        sed -E 's/^\s*\[\s*([0-9]+)\] (\S+)$/\1 \2/' | awk '{print $1 + 1, $2}' | sort -n)
base=$(echo "$dump" | awk '/^Ordinal Base/ && !seen {print $3; seen = 1}')
expected=$(sort -f "$here/tests/exported_names.txt" | awk '{print NR, $1}')
if [ "$base" != "1" ] || [ "$table" != "$expected" ]; then
  echo "$dll: the export table differs (ordinal base $base):"
  diff <(echo "$expected") <(echo "$table") || true
  exit 1
fi
echo "$dll: 54 exports, ordinals 1 ($(echo "$table" | head -1 | cut -d' ' -f2)) to 54 ($(echo "$table" | tail -1 | cut -d' ' -f2)), nothing else"
