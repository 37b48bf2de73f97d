#!/usr/bin/env bash
# DeepScan speed on a quick-formatted NTFS volume, beside reading the image with cat (the
# page-cache read limit), on an image built here: 3 GiB of random bytes, mkntfs + ntfs-3g
# (needs root and FUSE), 100,000 files in 100 folders (a fifth of them 6,000 bytes, the
# rest 300-byte resident ones), half of them deleted, a deleted 1 GiB file, then
# `mkntfs -Q -F` over it all. The image stays in $BENCH_DIR for later runs.
#
#   bench/deepscan.sh [path/to/dorvane-cli]
#
# Prints warm timings (best of 3) of `cat`, DeepScan with tune 0 (every sector) and with
# tune 7, the peak memory of each scan and how many files each listed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/dorvane-cli}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-deepscan}"
img="$dir/deepscan.img"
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

[[ -f $img ]] || build_image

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
echo "image: $(du -h --apparent-size "$img" | cut -f1), $files files before the format"
echo "cat:             $(best sh -c "cat '$img' >/dev/null") s"
for tune in 0 7; do
    echo "DeepScan tune $tune: $(best "$cli" scan --mode deep --existing --tune "$tune" -q --csv "$img") s"
    /usr/bin/time -f "  peak memory %M KiB" "$cli" scan --mode deep --existing --tune "$tune" -q --csv "$img" \
        2>"$dir/time.txt" | tail -n +2 | wc -l | sed 's/^/  files listed: /'
    cat "$dir/time.txt"
done
