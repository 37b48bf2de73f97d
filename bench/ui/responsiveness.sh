#!/usr/bin/env bash
# The window's event loop while it scans, recovers and previews (offscreen): builds a FAT32
# image with large deleted files and small ones once (mkfs.fat + mtools, no root needed),
# then runs ui_responsiveness over it. Build the program first: bld ui_responsiveness.
#
#   bench/ui/responsiveness.sh [path/to/ui_responsiveness]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build/bench/ui_responsiveness}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-ui}"
img="$dir/recover-fat32.img"
export MTOOLS_SKIP_CHECK=1 QT_QPA_PLATFORM=offscreen
mkdir -p "$dir"
[ -x "$bin" ] || { echo "no ui_responsiveness at $bin" >&2; exit 2; }

# 8 deleted files of 48 MiB and 200 of 200 KiB to 4 MiB, in a 1 GiB FAT32 volume.
if [ ! -f "$img" ]; then
    truncate -s 1G "$img.tmp"
    mkfs.fat -F 32 -n BENCH "$img.tmp" >/dev/null
    mmd -i "$img.tmp" ::/big ::/small
    for i in $(seq 1 8); do
        head -c $((48 << 20)) /dev/urandom > "$dir/big$i.bin"
        mcopy -i "$img.tmp" "$dir/big$i.bin" ::/big/
        rm "$dir/big$i.bin"
    done
    for i in $(seq 1 200); do
        head -c $(((i % 20 + 1) * 200 * 1024)) /dev/urandom > "$dir/s$i.dat"
        mcopy -i "$img.tmp" "$dir/s$i.dat" ::/small/
        rm "$dir/s$i.dat"
    done
    mdel -i "$img.tmp" ::/big/* ::/small/*
    mv "$img.tmp" "$img"
fi
"$bin" scan "$img"
"$bin" recover "$img"
"$bin" preview "$img"
