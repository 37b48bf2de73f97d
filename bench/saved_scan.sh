#!/usr/bin/env bash
# A saved scan of a million found files: save and open times, peak memory and file size,
# beside making the same catalogue without saving it (what saving adds to a scan).
#
#   bench/saved_scan.sh [path/to/build]
#
# The volume is a sparse 64 GiB file in $BENCH_DIR; only its identity blocks are read.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build}/bench/saved_scan_bench"
dir="${BENCH_DIR:-/tmp/dorvane-bench-saved}"
mkdir -p "$dir"
img="$dir/volume.img"
[ -f "$img" ] || truncate -s 64G "$img"
run() { /usr/bin/time -f "  %e s wall, %M KiB peak" "$bin" "$@"; }
echo "catalogue only:"; run build "$img"
rm -f "$dir/scan.dvscan"
echo "catalogue and save:"; run save "$img" "$dir/scan.dvscan"
echo "open:"; run open "$dir/scan.dvscan"
