#!/usr/bin/env bash
# Times the FAT Default scan of a FAT32 image with 60,000 entries (a third of them
# deleted, two folder trees removed whole) beside The Sleuth Kit's `fls -r -d` on the
# same image. The image is made once under /tmp with mkfs.fat and mtools.
# Usage: bench/fat_scan_bench.sh [path/to/dorvane-cli]   (a Release build is fair)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build-release/dorvane-cli}"
work="${FAT_BENCH_DIR:-/tmp/dorvane-fat-bench}"
img="$work/fat32-60k.img"
runs="${RUNS:-5}"
export MTOOLS_SKIP_CHECK=1

[ -x "$cli" ] || { echo "no CLI at $cli" >&2; exit 2; }
command -v fls >/dev/null || { echo "fls (sleuthkit) is needed for the comparison" >&2; exit 2; }

if [ ! -f "$img" ]; then
    echo "making $img ..." >&2
    mkdir -p "$work"
    rm -rf "$work/tree"
    # 100 folders of 600 files, 1-6 KiB each, long names in half of them.
    python3 - "$work/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(1)
for d in range(100):
    folder = os.path.join(root, f"Folder {d:03d} with a long name" if d % 2 else f"DIR{d:03d}")
    os.makedirs(folder)
    for f in range(600):
        name = f"Document number {f:04d} of folder {d}.txt" if d % 2 else f"F{f:05d}.DAT"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(rng.randbytes(rng.randint(1024, 6 * 1024)))
PY
    mkfs.fat -C -F 32 -s 8 -n BENCH "$img" $((600 * 1024)) >/dev/null
    (cd "$work/tree" && mcopy -s -i "$img" ./* ::/)
    # Deleted entries: every third file of twenty folders, and two folder trees whole.
    for d in $(seq 0 5 99); do
        name=$(printf 'DIR%03d' "$d"); [ $((d % 2)) -eq 1 ] && name=$(printf 'Folder %03d with a long name' "$d")
        mdel -i "$img" "::/$name/*0.*" "::/$name/*3.*" "::/$name/*6.*" 2>/dev/null || true
    done
    mdeltree -i "$img" "::/DIR010" "::/Folder 011 with a long name"
    rm -rf "$work/tree"
fi

entries=$(fls -r -p -f fat32 "$img" | wc -l)
deleted=$(fls -r -d -p -f fat32 "$img" | wc -l)
echo "image: $img ($entries entries by fls, $deleted deleted)"

best() { # best wall time of $runs runs of "$@", in seconds
    local b=""
    for _ in $(seq "$runs"); do
        local s e t
        s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N)
        t=$(echo "$e - $s" | bc)
        if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" -eq 1 ]; then b=$t; fi
    done
    echo "$b"
}
ours=$(best "$cli" scan -q --csv "$img")
found=$("$cli" scan -q --csv "$img" 2>/dev/null | tail -n +2 | wc -l)
tsk=$(best fls -r -d -p -f fat32 "$img")
echo "dorvane-cli scan: ${ours}s ($found files listed)"
echo "fls -r -d:        ${tsk}s"
echo "ratio ours/fls:   $(echo "scale=2; $ours / $tsk" | bc)"
