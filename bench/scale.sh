#!/usr/bin/env bash
# Default scans at scale beside the peers, with peak memory (farm-bench):
#   - NTFS, $NTFS_FILES files (default 1,000,000, half of them deleted), made with
#     mkntfs + ntfs-3g (needs root and FUSE): `dorvane-cli scan` (table and --json)
#     against `ntfsundelete -s` and `fls -r -d`;
#   - FAT32, $FAT_FILES entries (default 500,000, a fifth deleted), made with mkfs.fat +
#     mtools: against `fls -r -d`.
# The images are built once into $BENCH_DIR (not committed; they take a while) and kept.
#
#   bench/scale.sh [path/to/dorvane-cli] [ntfs|fat|all]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/dorvane-cli}"
which="${2:-all}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-scale}"
ntfs_files="${NTFS_FILES:-1000000}"
fat_files="${FAT_FILES:-500000}"
runs="${RUNS:-3}"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$dir"
[ -x "$cli" ] || { echo "no CLI at $cli" >&2; exit 2; }

# 1,000 files a folder; every second file deleted. Small files stay resident in their
# records, every fifth one is two clusters long.
ntfs_image() {
    local img="$dir/ntfs-$ntfs_files.img" mnt="$dir/mnt"
    [ -f "$img" ] && { echo "$img"; return; }
    echo "building $img (takes several minutes)" >&2
    truncate -s 6G "$img.tmp"
    mkntfs -F -Q -q -L SCALE "$img.tmp"
    mkdir -p "$mnt"
    ntfs-3g -o big_writes "$img.tmp" "$mnt"
    python3 - "$mnt" "$ntfs_files" <<'EOF'
import os, sys
mnt, total = sys.argv[1], int(sys.argv[2])
small, medium = b"x" * 300, os.urandom(6000)
name = lambda i: os.path.join(mnt, "dir%04d" % (i // 1000), "file%07d.%s" % (i, "bin" if i % 5 == 0 else "txt"))
for i in range(total):
    if i % 1000 == 0:
        os.mkdir(os.path.dirname(name(i)))
    with open(name(i), "wb") as f:
        f.write(medium if i % 5 == 0 else small)
for i in range(0, total, 2):
    os.remove(name(i))
EOF
    umount "$mnt"
    mv "$img.tmp" "$img"
    echo "$img"
}

# 500 folders of 1,000 entries (long names in half of them), 1-4 KiB each; every fifth
# file deleted. Long names differ in their first six characters: names sharing them make
# mtools search for a free "~N" short name across the whole folder for every file.
fat_image() {
    local img="$dir/fat32-$fat_files.img" tree="$dir/tree"
    [ -f "$img" ] && { echo "$img"; return; }
    echo "building $img (takes a few minutes)" >&2
    rm -rf "$tree"
    python3 - "$tree" "$fat_files" <<'EOF'
import os, random, sys
root, total = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
blob = rng.randbytes(4096)
doomed = open(root + ".delete", "w")
for i in range(total):
    d = i // 1000
    folder = ("Folder %04d with a long name" % d) if d % 2 else "DIR%04d" % d
    if i % 1000 == 0:
        os.makedirs(os.path.join(root, folder))
    leaf = ("%07d Document.txt" % i) if d % 2 else "F%07d.DAT" % i
    with open(os.path.join(root, folder, leaf), "wb") as out:
        out.write(blob[: 1024 + (i % 3072)])
    if i % 5 == 0:
        doomed.write("::/%s/%s\0" % (folder, leaf))
EOF
    local kib=$(( fat_files * 4 + 262144 ))
    mkfs.fat -C -F 32 -s 4 -n SCALE "$img.tmp" "$kib" >/dev/null
    (cd "$tree" && mcopy -s -i "$img.tmp" ./* ::/)
    xargs -0 -n 1000 mdel -i "$img.tmp" <"$tree.delete"
    rm -rf "$tree" "$tree.delete"
    mv "$img.tmp" "$img"
    echo "$img"
}

# Runs farm-bench for "ours" against a peer and prints its summary lines.
pair() { # label, timeout, our command, peer command
    echo "== $1"
    farm-bench -n "$runs" --timeout "$2" --vs "$4" -- $3 | grep -E 'wall|peak|ratio|^#' || true
}

if [ "$which" = ntfs ] || [ "$which" = all ]; then
    img=$(ntfs_image)
    cat "$img" >/dev/null
    found=$("$cli" scan -q --csv "$img" 2>/dev/null | tail -n +2 | wc -l)
    peer=$(ntfsundelete -s "$img" 2>/dev/null | grep -c '%' || true)
    echo "NTFS $img: dorvane lists $found, ntfsundelete $peer"
    pair "NTFS table vs ntfsundelete -s" 900 "$cli scan -q $img" "ntfsundelete -s $img"
    pair "NTFS --json vs ntfsundelete -s" 900 "$cli scan -q --json $img" "ntfsundelete -s $img"
    pair "NTFS table vs fls -r -d" 1800 "$cli scan -q $img" "fls -r -d $img"
fi
if [ "$which" = fat ] || [ "$which" = all ]; then
    img=$(fat_image)
    cat "$img" >/dev/null
    found=$("$cli" scan -q --csv "$img" 2>/dev/null | tail -n +2 | wc -l)
    echo "FAT32 $img: dorvane lists $found, fls -r -d $(fls -r -d -f fat32 "$img" | wc -l)"
    pair "FAT32 table vs fls -r -d" 1800 "$cli scan -q $img" "fls -r -d -f fat32 $img"
fi
