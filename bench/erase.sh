#!/usr/bin/env bash
# Secure erase speed, beside writing the same bytes with dd:
#  1. "erase all" of a 1 GiB FAT32 image against dd writing zeros over the same range
#     (without and with a final fsync, since erase syncs before it makes the file system
#     again);
#  2. "clean free space" of the NTFS bench image of bench/ntfs_scan.sh (120,000 files, half
#     of them deleted, and a deleted 1 GiB file; built there first if missing: needs root
#     and FUSE) against dd writing that volume's free bytes once, with fsync.
#
#   bench/erase.sh [path/to/dorvane-cli]
#
# Prints the best of 3 wall times and the rates. Images stay in $BENCH_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/dorvane-cli}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-erase}"
ntfs_dir="${NTFS_BENCH_DIR:-/tmp/dorvane-bench-ntfs}"
mkdir -p "$dir"
export XDG_CONFIG_HOME="$dir/config"

best() { # best wall time in seconds of 3 runs of "$@", each after "$prepare"
    local b=""
    for _ in 1 2 3; do
        eval "$prepare"
        local s e
        s=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        e=$(date +%s.%N)
        b=$(python3 -c "print(min(x for x in [$e-$s, ${b:-1e9}]))")
    done
    echo "$b"
}
rate() { python3 -c "print(f'{$1/$2/1048576:.0f} MiB/s')"; }

# --- 1. erase all ------------------------------------------------------------------
img="$dir/fat32_1g.img"
[ -f "$img" ] || { truncate -s 1G "$img"; mkfs.fat -F 32 -n ERASEBENCH "$img" >/dev/null; }
copy="$dir/copy.img"
bytes=$(stat -c %s "$img")
prepare="cp --sparse=never '$img' '$copy'; sync"
t_erase=$(best "$cli" erase --all --yes --quiet "$copy")
t_dd=$(best dd if=/dev/zero of="$copy" bs=8M count=$((bytes / 8388608)) conv=notrunc)
t_ddsync=$(best dd if=/dev/zero of="$copy" bs=8M count=$((bytes / 8388608)) conv=notrunc,fsync)
echo "erase all, 1 GiB FAT32 image (zeros, sync, mkfs.fat again): ${t_erase}s  $(rate "$bytes" "$t_erase")"
echo "dd bs=8M conv=notrunc over the same range:                  ${t_dd}s  $(rate "$bytes" "$t_dd")"
echo "dd bs=8M conv=notrunc,fsync:                                ${t_ddsync}s  $(rate "$bytes" "$t_ddsync")"
python3 -c "print(f'erase all / dd: {$t_dd/$t_erase:.2f}x the rate of dd, {$t_ddsync/$t_erase:.2f}x that of dd with fsync')"

# --- 2. clean free space ----------------------------------------------------------
ntfs="$ntfs_dir/ntfs_bench.img"
if [ ! -f "$ntfs" ]; then
    echo "building $ntfs with bench/ntfs_scan.sh"
    BENCH_DIR="$ntfs_dir" "$root/bench/ntfs_scan.sh" "$cli" >/dev/null
fi
free=$("$cli" drives --no-devices --json --image "$ntfs" | python3 -c "import json,sys; print(json.load(sys.stdin)[0]['free_bytes'])")
copy="$dir/ntfs_copy.img"
prepare="cp --sparse=never '$ntfs' '$copy'; sync"
t_clean=$(best "$cli" erase --free --yes --quiet "$copy")
t_free=$(best dd if=/dev/zero of="$copy" bs=8M count=$((free / 8388608)) conv=notrunc,fsync)
echo "clean free space, NTFS bench image ($((free / 1048576)) MiB free): ${t_clean}s  $(rate "$free" "$t_clean")"
echo "dd writing the free bytes once, with fsync:                ${t_free}s  $(rate "$free" "$t_free")"
python3 -c "print(f'cleaning / writing the free bytes once: {$t_clean/$t_free:.2f}x the time')"
rm -f "$dir/copy.img" "$dir/ntfs_copy.img"
