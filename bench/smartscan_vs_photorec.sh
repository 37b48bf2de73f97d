#!/usr/bin/env bash
# SmartScan beside PhotoRec on one dense raw image: random bytes and zeros (60:40) with
# the real corpus files placed at sector boundaries between them. Prints each tool's
# time and MB/s, and how many of the placed files each gives back byte for byte.
# "sparse": zeros with a picture every few MiB, beside `cat IMAGE > /dev/null` instead.
#
#   bench/smartscan_vs_photorec.sh [SIZE_MIB] [dense|sparse]   (photorec: Debian testdisk)
#
# Our side runs the smartscan_bench image benchmark (the image read into memory and
# handed out through copies); PhotoRec reads the same file, cached by the kernel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mib="${1:-1024}"
kind="${2:-dense}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-smart}"
img="$dir/$kind.img"
mkdir -p "$dir"

python3 "$root/bench/make_carve_image.py" "$root/tests/smartscan/data" "$img" "$mib" "$kind"
placed=$(wc -l <"$img.tsv")
cat "$img" >/dev/null # into the page cache

ninja -C "$root/build" smartscan_bench >/dev/null
DORVANE_SMART_IMAGE="$img" DORVANE_SMART_CARVED="$dir/ours.tsv" "$root/build/bench/smartscan_bench" \
    --benchmark_filter=ImageFile --benchmark_min_time=3 --benchmark_format=csv 2>/dev/null >"$dir/ours.csv"

other="PhotoRec"
if [ "$kind" != dense ]; then
    other="cat > /dev/null"
    start=$(date +%s.%N)
    cat "$img" >/dev/null
    end=$(date +%s.%N)
fi
[ "$kind" = dense ] && rm -rf "$dir/photorec" "$dir"/photorec.*
if [ "$kind" = dense ]; then
    mkdir -p "$dir/photorec"
    cd "$dir"
    start=$(date +%s.%N)
    photorec /log /d "$dir/photorec/out" /cmd "$img" \
        partition_none,blocksize,512,options,paranoid,fileopt,everything,enable,wholespace,search >/dev/null 2>&1 || true
    end=$(date +%s.%N)
fi

python3 - "$img" "$dir" "$start" "$end" "$mib" "$other" <<'PY'
import csv, glob, hashlib, os, sys
img, dir, start, end, mib, other = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
placed = [l.rstrip("\n").split("\t") for l in open(img + ".tsv")]
want = {}
for off, size, sha, t in placed:
    want.setdefault(sha, 0)
    want[sha] += 1
at = {int(off): sha for off, size, sha, t in placed}
with open(img, "rb") as f:
    ours_exact = 0
    for line in open(os.path.join(dir, "ours.tsv")):
        loc, size, t = map(int, line.split("\t"))
        if loc in at:
            f.seek(loc)
            if hashlib.sha256(f.read(size)).hexdigest() == at[loc]:
                ours_exact += 1
rows = list(csv.reader(open(os.path.join(dir, "ours.csv"))))
head = rows[0]
row = [r for r in rows if r and "ImageFile" in r[0]][0]
ms = float(row[head.index("real_time")])
got = {}
for p in glob.glob(os.path.join(dir, "photorec", "out*", "*")):
    h = hashlib.sha256(open(p, "rb").read()).hexdigest()
    got[h] = got.get(h, 0) + 1
pr_exact = sum(min(n, got.get(sha, 0)) for sha, n in want.items())
pr_s = end - start
print("image: %d MiB, %d files placed" % (mib, len(placed)))
print("dorvane SmartScan: %.2f s, %.0f MB/s, %d exact" % (ms / 1000, (mib << 20) / (ms / 1000) / 1e6, ours_exact))
if other == "PhotoRec":
    print("PhotoRec:          %.2f s, %.0f MB/s, %d exact" % (pr_s, (mib << 20) / pr_s / 1e6, pr_exact))
else:
    print("%s: %.2f s, %.0f MB/s" % (other, pr_s, (mib << 20) / pr_s / 1e6))
PY
