#!/usr/bin/env bash
# A saved scan of a million found files: save and open times, peak memory and file size.
#
#   bench/saved_scan.sh [path/to/build]          a made-up catalogue, beside making it
#   bench/saved_scan.sh --real [path/to/build]   a real NTFS image of a million files
#
# Made-up: the volume is a sparse 64 GiB file in $BENCH_DIR; only its identity blocks are
# read. Real: mkntfs + ntfs-3g (needs root and FUSE; about 8 minutes), 1,000,000 files in
# 1,000 folders (one in ten 6,000 bytes, the rest 300-byte resident ones), every other one
# deleted; then the Default scan and DeepScan of it, each saved, beside opening the saved
# scan and recovering one file from it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
real=0
if [[ ${1:-} == --real ]]; then
    real=1
    shift
fi
build="${1:-$root/build}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-saved}"
mkdir -p "$dir"
run() { /usr/bin/time -f "  %e s wall, %M KiB peak" "$@"; }

if [[ $real == 0 ]]; then
    bin="$build/bench/saved_scan_bench"
    img="$dir/volume.img"
    [ -f "$img" ] || truncate -s 64G "$img"
    echo "catalogue only:"; run "$bin" build "$img"
    rm -f "$dir/scan.dvscan"
    echo "catalogue and save:"; run "$bin" save "$img" "$dir/scan.dvscan"
    echo "open:"; run "$bin" open "$dir/scan.dvscan"
    ls -l "$dir/scan.dvscan"
    exit 0
fi

cli="$build/dorvane-cli"
img="$dir/ntfs1m.img"
if [ ! -f "$img" ]; then
    mnt="$dir/mnt"
    truncate -s 6G "$img.part"
    mkntfs -F -Q -q -L MILLION "$img.part" 2>/dev/null
    mkdir -p "$mnt"
    ntfs-3g -o big_writes "$img.part" "$mnt"
    python3 - "$mnt" <<'PY'
import os, sys
m = sys.argv[1]
small, medium = b"x" * 300, os.urandom(6000)
for d in range(1000):
    os.mkdir(f"{m}/dir{d:04d}")
    for i in range(1000):
        n = d * 1000 + i
        with open(f"{m}/dir{d:04d}/file{n:07d}.{'bin' if n % 10 == 0 else 'txt'}", "wb") as f:
            f.write(medium if n % 10 == 0 else small)
os.sync()
for d in range(1000):
    for i in range(0, 1000, 2):
        n = d * 1000 + i
        os.remove(f"{m}/dir{d:04d}/file{n:07d}.{'bin' if n % 10 == 0 else 'txt'}")
PY
    umount "$mnt"
    mv "$img.part" "$img"
fi
cat "$img" >/dev/null # warm, as every run after the first is
one=file0123456.txt
for mode in default deep; do
    saved="$dir/$mode.dvscan"
    rm -f "$saved"
    echo "$mode scan, saved:"; run "$cli" scan -q --csv --mode "$mode" --save "$saved" "$img" >/dev/null
    ls -l "$saved"
    echo "list every file of the saved scan:"; run "$cli" scan -q --csv --open "$saved" >/dev/null
    for i in 1 2 3; do
        rm -rf "$dir/out"
        echo "$mode scan again and recover $one:"
        run "$cli" recover -q --mode "$mode" --name "$one" -o "$dir/out" "$img"
        rm -rf "$dir/out"
        echo "open the saved scan and recover $one:"
        run "$cli" recover -q --open "$saved" --name "$one" -o "$dir/out"
    done
done
rm -rf "$dir/out"
