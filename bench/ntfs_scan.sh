#!/usr/bin/env bash
# NTFS Default scan and recovery speed beside The Sleuth Kit, on an image built here:
# mkntfs + ntfs-3g (needs root and FUSE), 120,000 files in 120 folders, half of them then
# deleted, and a deleted 1 GiB file. The image stays in $BENCH_DIR for later runs.
#
#   bench/ntfs_scan.sh [path/to/dorvane-cli]
#
# Prints warm timings (best of 3): our scan vs `fls -r -d`, and the recovery of the big
# file vs `icat` (both write it to a file in $BENCH_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/dorvane-cli}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-ntfs}"
img="$dir/ntfs_bench.img"
files="${BENCH_FILES:-120000}"
mkdir -p "$dir"

build_image() {
    local mnt="$dir/mnt"
    rm -f "$img"
    truncate -s 4G "$img"
    mkntfs -F -Q -q -L BENCH "$img"
    mkdir -p "$mnt"
    ntfs-3g "$img" "$mnt"
    python3 - "$mnt" "$files" <<'EOF'
import os, sys
mnt, total = sys.argv[1], int(sys.argv[2])
small = b"x" * 300          # resident
medium = os.urandom(6000)   # non-resident, two clusters
for i in range(total):
    d = os.path.join(mnt, "dir%03d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(d)
    with open(os.path.join(d, "file%06d.%s" % (i, "bin" if i % 5 == 0 else "txt")), "wb") as f:
        f.write(medium if i % 5 == 0 else small)
with open(os.path.join(mnt, "big.bin"), "wb") as f:
    for _ in range(1024):
        f.write(os.urandom(1 << 20))
EOF
    sync
    python3 - "$mnt" "$files" <<'EOF'
import os, sys
mnt, total = sys.argv[1], int(sys.argv[2])
for i in range(0, total, 2):
    d = os.path.join(mnt, "dir%03d" % (i // 1000))
    os.remove(os.path.join(d, "file%06d.%s" % (i, "bin" if i % 5 == 0 else "txt")))
os.remove(os.path.join(mnt, "big.bin"))
EOF
    umount "$mnt"
}

[ -f "$img" ] || { echo "building $img ($files files; takes a few minutes)"; build_image; }

best() { # best wall time in seconds of 3 runs of "$@"
    local b=""
    for _ in 1 2 3; do
        local s e
        s=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s.%N)
        b=$(python3 -c "import sys; a=float(sys.argv[1]); b=sys.argv[2]; print(a if not b else min(a, float(b)))" \
            "$(python3 -c "print($e - $s)")" "$b")
    done
    echo "$b"
}

cat "$img" >/dev/null # warm
records=$(ntfsinfo -m "$img" 2>/dev/null | awk '/MFT Record Count|Number of records/ {print $NF; exit}' || true)
echo "image: $img ($(du -h --apparent-size "$img" | cut -f1), MFT records: ${records:-?})"

ours=$(best "$cli" scan -q "$img")
fls_t=$(best fls -r -d "$img")
found=$("$cli" scan -q --csv "$img" 2>/dev/null | tail -n +2 | wc -l)
listed=$(fls -r -d "$img" 2>/dev/null | wc -l)
printf 'scan: dorvane %.2fs (%s files)  fls -r -d %.2fs (%s entries)  ratio %.2f\n' \
    "$ours" "$found" "$fls_t" "$listed" "$(python3 -c "print($ours / $fls_t)")"

inode=$(fls -r -d "$img" | awk '/big\.bin$/ {gsub(/[^0-9-].*/, "", $3); split($3, a, "-"); print a[1]; exit}')
out="$dir/out"
rec() { rm -rf "$out"; "$cli" recover -q -y --name big.bin -o "$out" "$img"; }
icat_run() { icat "$img" "$inode" >"$dir/icat.bin"; }
ours_r=$(best rec)
icat_r=$(best icat_run)
scan_only=$ours
size=$((1 << 30))
python3 - "$ours_r" "$scan_only" "$icat_r" "$size" <<'EOF'
import sys
rec, scan, icat, size = map(float, sys.argv[1:])
copy = max(rec - scan, 1e-9)
print("recover 1 GiB: dorvane %.2fs (%.2fs after the scan, %.0f MB/s)  icat %.2fs (%.0f MB/s)  throughput ratio %.2f"
      % (rec, copy, size / copy / 1e6, icat, size / icat / 1e6, icat / copy))
EOF
cmp -s "$dir/icat.bin" "$out/big.bin" && echo "recovered big.bin matches icat" || echo "MISMATCH with icat"
