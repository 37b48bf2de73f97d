#!/usr/bin/env bash
# The whole SmartScan analyser through dorvane-cli beside PhotoRec on one raw image (see
# make_carve_image.py): the scan alone, scan and recovery of every file, and PhotoRec's
# search (which always writes its files). Prints seconds and MB/s, how many of the placed
# files each gives back byte for byte (per type), and what our content check said.
#
#   bench/smartscan_cli_vs_photorec.sh [SIZE_MIB] [dense|sparse]   (photorec: Debian testdisk)
#
# Both read the same image file, cached by the kernel; outputs go to BENCH_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mib="${1:-1024}"
kind="${2:-dense}"
dir="${BENCH_DIR:-/tmp/dorvane-bench-smart-cli}"
img="$dir/$kind.img"
cli="$root/build/src/cli/dorvane-cli"
mkdir -p "$dir"
[ -x "$cli" ] || cli="$(find "$root/build" -name dorvane-cli -type f -perm -u+x | head -1)"

[ -f "$img" ] && [ -f "$img.tsv" ] && [ "$(stat -c %s "$img")" = $((mib << 20)) ] ||
    python3 "$root/bench/make_carve_image.py" "$root/tests/smartscan/data" "$img" "$mib" "$kind"
cat "$img" >/dev/null # into the page cache

# Settings of our own: the user's stay as they are.
export XDG_CONFIG_HOME="$dir/config" HOME="$dir"
now() { date +%s.%N; }

t0=$(now)
"$cli" scan -q --json --mode smart --types all "$img" >"$dir/ours.json"
t1=$(now)
rm -rf "$dir/ours"
# Exit 3 is expected: a file measured past the image's end is kept as NAME.partial.
"$cli" recover -q --mode smart --types all --all -o "$dir/ours" "$img" >/dev/null || [ $? = 3 ]
t2=$(now)
rm -rf "$dir/photorec"
mkdir -p "$dir/photorec"
(cd "$dir" && photorec /log /d "$dir/photorec/out" /cmd "$img" \
    partition_none,blocksize,512,options,paranoid,fileopt,everything,enable,wholespace,search >/dev/null 2>&1) || true
t3=$(now)

python3 - "$img" "$dir" "$mib" "$t0" "$t1" "$t2" "$t3" <<'PY'
import glob, hashlib, json, os, sys
img, dir, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
t0, t1, t2, t3 = map(float, sys.argv[4:8])
placed = [l.rstrip("\n").split("\t") for l in open(img + ".tsv")]
want, type_of = {}, {}
for off, size, sha, t in placed:
    want[sha] = want.get(sha, 0) + 1
    type_of[sha] = t
at = {int(off): (int(size), t) for off, size, sha, t in placed}

def tally(paths):
    got = {}
    for p in paths:
        h = hashlib.sha256(open(p, "rb").read()).hexdigest()
        got[h] = got.get(h, 0) + 1
    exact = {}
    for sha, n in want.items():
        exact[type_of[sha]] = exact.get(type_of[sha], 0) + min(n, got.get(sha, 0))
    return exact, len(paths)

mb = (mib << 20) / 1e6
ours = [p for p in glob.glob(os.path.join(dir, "ours", "**", "*"), recursive=True) if os.path.isfile(p)]
pr = [p for p in glob.glob(os.path.join(dir, "photorec", "out*", "*")) if os.path.isfile(p) and not p.endswith("report.xml")]
listed = json.load(open(os.path.join(dir, "ours.json")))
oe, onum = tally(ours)
pe, pnum = tally(pr)
# What the content check said of each listed file: by the type placed there, and whether
# the file listed is exactly the one placed (same place, same size).
states, damaged, false_alarms = {}, {}, 0
for f in listed:
    states[f["content"]] = states.get(f["content"], 0) + 1
    if f["content"] != "damaged":
        continue
    hit = at.get(f["location"])
    t = hit[1] if hit else "(not placed)"
    damaged[t] = damaged.get(t, 0) + 1
    if hit and hit[0] == f["size"]:
        false_alarms += 1
count = {}
for off, size, sha, t in placed:
    count[t] = count.get(t, 0) + 1
print("image: %d MiB %s, %d files placed" % (mib, os.path.basename(img), len(placed)))
print("dorvane-cli scan (SmartScan, content check on): %6.2f s %6.0f MB/s, %d files listed" % (t1 - t0, mb / (t1 - t0), len(listed)))
print("dorvane-cli scan + recover:                     %6.2f s %6.0f MB/s, %d files, %d exact"
      % (t2 - t1, mb / (t2 - t1), onum, sum(oe.values())))
print("PhotoRec search (writes files):                 %6.2f s %6.0f MB/s, %d files, %d exact" % (t3 - t2, mb / (t3 - t2), pnum, sum(pe.values())))
print("content check: %s; damaged flagged on files listed exactly as placed: %d" %
      (", ".join("%s %d" % kv for kv in sorted(states.items())), false_alarms))
print()
print("| type | placed | dorvane exact | PhotoRec exact | dorvane damaged |")
print("|---|---:|---:|---:|---:|")
for t in sorted(count):
    print("| %s | %d | %d | %d | %d |" % (t, count[t], oe.get(t, 0), pe.get(t, 0), damaged.get(t, 0)))
if "(not placed)" in damaged:
    print("| (not a placed file) | | | | %d |" % damaged["(not placed)"])
print("| all | %d | %d | %d | %d |" % (len(placed), sum(oe.values()), sum(pe.values()), sum(damaged.values())))
PY
