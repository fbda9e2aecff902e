#!/usr/bin/env bash
# kr32 beside libvips' `vips` on one batch of 64 pictures of 1024 x 768 (half
# PNG, half JPEG, cut from the demo's photograph), each operation run by both
# in turn, three rounds: pictures per second with one worker and with every
# core, and the peak memory of each on one 12000 x 9000 JPEG, in colour and
# in grey (and kr32's with --digest).
#
#   scripts/compare-vips.sh [build/release/bin/kr32]
#
# vips comes from Debian's libvips-tools (optional: the README's commands do
# not install it). vips takes one picture a process; "one worker" runs them
# one after another with VIPS_CONCURRENCY=1, "every core" runs one process a
# core. kr32 takes the whole batch in one process, -j 1 or -j <cores>.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
kr32="${1:-$here/build/release/bin/kr32}"
command -v vips >/dev/null || { echo "compare-vips: vips is not installed (apt-get install libvips-tools)" >&2; exit 1; }
[[ -x "$kr32" ]] || { echo "compare-vips: no kr32 at $kr32 (build first)" >&2; exit 1; }
photo="$here/demo/assets/mamm.bmp"
cores="$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The batch: 64 different crops of the photograph scaled to 1024 x 768.
mkdir -p "$work/in" "$work/out"
vips resize "$photo" "$work/big.v" 4
bw="$(vipsheader -f width "$work/big.v")"; bh="$(vipsheader -f height "$work/big.v")"
for k in $(seq 0 63); do
    x=$(( (k * 37) % (bw - 1024) )); y=$(( (k * 53) % (bh - 768) ))
    ext=png; (( k % 2 )) && ext=jpg
    vips crop "$work/big.v" "$work/in/p$k.$ext" "$x" "$y" 1024 768
done

now() { date +%s.%N; }
# The vips command for one picture @IN to @OUT.
vips_args() {
    case "$1" in
        invert) echo "invert @IN @OUT" ;;
        blur) echo "gaussblur @IN @OUT 1" ;;
        flip) echo "flip @IN @OUT horizontal" ;;
        rotate) echo "rotate @IN @OUT 30" ;;
        greyscale) echo "colourspace @IN @OUT b-w" ;;
    esac
}
kr32_args() {
    case "$1" in
        invert) echo "invert" ;;
        blur) echo "blur --Num 3" ;;
        flip) echo "flip --Num 1" ;;
        rotate) echo "rotbmp --Angle 30" ;;
        greyscale) echo "greyscale" ;;
    esac
}
run_vips() {  # op workers
    local op="$1" workers="$2" args
    args="$(vips_args "$op")"
    local files=("$work"/in/*) concurrency=1
    (( workers > 1 )) && concurrency=0
    for w in $(seq 0 $((workers - 1))); do
        (
            for ((i = w; i < ${#files[@]}; i += workers)); do
                f="${files[$i]}"
                a="${args//@IN/$f}"
                VIPS_CONCURRENCY=$concurrency vips ${a//@OUT/$work/out/$(basename "$f")}
            done
        ) &
    done
    wait
}
run_kr32() {  # op workers
    # shellcheck disable=SC2046
    "$kr32" apply $(kr32_args "$1") -j "$2" -q "$work"/in/* -o "$work/out/"
}
rate() {  # command...: pictures per second
    local t0 t1
    t0="$(now)"; "$@"; t1="$(now)"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", 64 / (b - a) }'
}
best() { printf '%s\n' "$@" | sort -g | tail -1; }

echo "kr32 beside vips $(vips --version | cut -d- -f2): 64 pictures of 1024 x 768 (32 PNG, 32 JPEG), pictures/s, best of 3 rounds"
echo
echo "| operation | workers | kr32 | vips | kr32 / vips |"
echo "|---|---|---|---|---|"
for op in invert blur flip rotate greyscale; do
    for workers in 1 "$cores"; do
        k=(); v=()
        for round in 1 2 3; do
            k+=("$(rate run_kr32 "$op" "$workers")")
            v+=("$(rate run_vips "$op" "$workers")")
        done
        kb="$(best "${k[@]}")"; vb="$(best "${v[@]}")"
        echo "| $op | $workers | $kb | $vb | $(awk -v a="$kb" -v b="$vb" 'BEGIN { printf "%.2f", a / b }') |"
    done
done

# One large photograph: seconds and peak memory (maximum resident set).
vips resize "$photo" "$work/huge.jpg" "$(awk -v w="$bw" 'BEGIN { print 12000 * 4 / w }')" --vscale \
    "$(awk -v h="$bh" 'BEGIN { print 9000 * 4 / h }')"
read -r hw hh < <(echo "$(vipsheader -f width "$work/huge.jpg") $(vipsheader -f height "$work/huge.jpg")")
peak() {  # command...: "seconds MiB"
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1
    awk '{ printf "%s s, %.0f MiB", $1, $2 / 1024 }' "$work/time"
}
echo
echo "One JPEG of $hw x $hh (decoded at four bytes a pixel: $(( hw * hh * 4 / 1048576 )) MiB), invert:"
echo "- kr32: $(peak "$kr32" apply invert -j 1 -q "$work/huge.jpg" -o "$work/out/huge.jpg")"
echo "- vips: $(peak vips invert "$work/huge.jpg" "$work/out/huge.jpg")"
echo "- kr32 --digest (no file written): $(peak "$kr32" apply invert -j 1 -q --digest "$work/huge.jpg")"
vips colourspace "$work/huge.jpg" "$work/grey.jpg" b-w
echo "The same JPEG in grey, invert:"
echo "- kr32: $(peak "$kr32" apply invert -j 1 -q "$work/grey.jpg" -o "$work/out/grey.jpg")"
echo "- vips: $(peak vips invert "$work/grey.jpg" "$work/out/grey.jpg")"
