#!/usr/bin/env bash
# DeepScan speed on a volume formatted over, beside reading the image with cat (the
# page-cache read limit), on an image built here. The image stays in $BENCH_DIR.
#
#   bench/deepscan.sh [path/to/dorvane-cli]          NTFS
#   bench/deepscan.sh --fat32 [path/to/dorvane-cli]  FAT32
#
# NTFS: 3 GiB of random bytes, mkntfs + ntfs-3g (needs root and FUSE), 100,000 files in
# 100 folders (a fifth of them 6,000 bytes, the rest 300-byte resident ones), half of them
# deleted, a deleted 1 GiB file, then `mkntfs -Q -F` over it all.
# FAT32: 3 GiB of random bytes, mkfs.fat (4 KiB clusters) + mtools (no mounting), 20,000
# files of 1 KiB to 200 KiB (1.2 GiB) in folders four levels deep, three in ten of them
# deleted, then `mkfs.fat` again over it all and a 240 MiB file written into the new volume.
#
# Prints warm timings (best of 3) of `cat`, DeepScan with tune 0 (every sector) and with
# tune 7, the peak memory of each scan and how many files each listed; for FAT32 also
# what The Sleuth Kit's `fls -r -d` lists of the same image.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fs=ntfs
if [[ ${1:-} == --fat32 ]]; then
    fs=fat32
    shift
fi
cli="${1:-$root/build/dorvane-cli}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-deepscan}"
img="$dir/deepscan.img"
[[ $fs == fat32 ]] && img="$dir/deepscan-fat32.img"
files="${BENCH_FILES:-100000}"
size_mib="${BENCH_SIZE_MIB:-3072}"
mkdir -p "$dir"

build_image() {
    local mnt="$dir/mnt"
    rm -f "$img"
    head -c "${size_mib}M" /dev/urandom >"$img"
    mkntfs -F -Q -q -L BEFORE "$img"
    mkdir -p "$mnt"
    ntfs-3g "$img" "$mnt"
    python3 - "$mnt" "$files" <<'PY'
import os, sys
mnt, total = sys.argv[1], int(sys.argv[2])
small = b"x" * 300
medium = os.urandom(6000)
for i in range(total):
    d = os.path.join(mnt, "dir%03d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(d)
    with open(os.path.join(d, "file%06d.%s" % (i, "bin" if i % 5 == 0 else "txt")), "wb") as f:
        f.write(medium if i % 5 == 0 else small)
with open(os.path.join(mnt, "big.bin"), "wb") as f:
    for _ in range(1024):
        f.write(os.urandom(1 << 20))
PY
    sync
    python3 - "$mnt" "$files" <<'PY'
import os, sys
mnt, total = sys.argv[1], int(sys.argv[2])
for i in range(0, total, 2):
    d = os.path.join(mnt, "dir%03d" % (i // 1000))
    os.remove(os.path.join(d, "file%06d.%s" % (i, "bin" if i % 5 == 0 else "txt")))
os.remove(os.path.join(mnt, "big.bin"))
PY
    umount "$mnt"
    mkntfs -F -Q -q -L AFTER "$img"
}

build_fat32_image() {
    local tree="$dir/fat32-tree"
    rm -f "$img"
    rm -rf "$tree"
    head -c "${size_mib}M" /dev/urandom >"$img"
    mkfs.fat -F 32 -s 8 -n BEFORE "$img" >/dev/null
    python3 - "$tree" "${BENCH_FILES:-20000}" <<'PY'
import os, random, sys
root, total = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
for i in range(total):
    d = os.path.join(root, "Projects", "Year %d" % (2000 + i // 5000), "Client %03d" % (i // 100 % 50),
                     "Folder %d" % (i // 20 % 5))
    os.makedirs(d, exist_ok=True)
    size = rng.choice([1024, 6000, 40000, 200000])
    with open(os.path.join(d, "document %06d.%s" % (i, ("txt", "pdf", "jpg", "zip")[i % 4])), "wb") as f:
        f.write(rng.randbytes(size))
PY
    MTOOLS_SKIP_CHECK=1 mcopy -s -i "$img" "$tree/Projects" ::/
    rm -rf "$tree"
    # Three files in ten deleted, through mtools' own deletion.
    MTOOLS_SKIP_CHECK=1 mdir -/ -b -i "$img" ::/Projects | grep -E 'document [0-9]*[048]\.' |
        MTOOLS_SKIP_CHECK=1 xargs -d '\n' -n 200 mdel -i "$img"
    mkfs.fat -F 32 -s 8 -n AFTER "$img" >/dev/null
    head -c 240M /dev/urandom >"$dir/new.bin"
    MTOOLS_SKIP_CHECK=1 mcopy -i "$img" "$dir/new.bin" ::/new.bin
    rm -f "$dir/new.bin"
}

if [[ ! -f $img ]]; then
    if [[ $fs == fat32 ]]; then build_fat32_image; else build_image; fi
fi

best() { # best wall seconds of 3 runs of "$@"
    local b=""
    for _ in 1 2 3; do
        local s e
        s=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s.%N)
        b=$(echo "$e - $s" | bc | awk -v b="$b" '{ if (b == "" || $1 < b) print $1; else print b }')
    done
    echo "$b"
}

cat "$img" >/dev/null # into the page cache
if [[ $fs == fat32 ]]; then
    echo "image: $(du -h --apparent-size "$img" | cut -f1), ${BENCH_FILES:-20000} files before the format"
    echo "fls -r -d (The Sleuth Kit): $(best fls -r -d -f fat32 "$img") s," \
        "$(fls -r -d -p -f fat32 "$img" | grep -c '^r/r\|^-/r') files listed"
else
    echo "image: $(du -h --apparent-size "$img" | cut -f1), $files files before the format"
fi
echo "cat:             $(best sh -c "cat '$img' >/dev/null") s"
for tune in 0 7; do
    echo "DeepScan tune $tune: $(best "$cli" scan --mode deep --existing --tune "$tune" -q --csv "$img") s"
    /usr/bin/time -f "  peak memory %M KiB" "$cli" scan --mode deep --existing --tune "$tune" -q --csv "$img" \
        2>"$dir/time.txt" | tail -n +2 | wc -l | sed 's/^/  files listed: /'
    cat "$dir/time.txt"
done
