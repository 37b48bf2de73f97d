#!/usr/bin/env bash
# SmartScan through dorvane-cli beside PhotoRec on two small real volumes whose files were
# deleted (see make_deleted_volumes.py: half the corpus on FAT32, half on NTFS). Prints,
# for each volume and type, how many of the deleted files each gives back byte for byte,
# and what our content check said of the files we listed.
#
#   bench/smartscan_volumes_vs_photorec.sh   (root and FUSE for ntfs-3g; photorec: Debian testdisk)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BENCH_DIR:-/tmp/dorvane-bench-volumes}"
cli="$root/build/dorvane-cli"
[ -x "$cli" ] || cli="$(find "$root/build" -name dorvane-cli -type f -perm -u+x | head -1)"
python3 "$root/bench/make_deleted_volumes.py" "$root/tests/smartscan/data" "$dir"
export XDG_CONFIG_HOME="$dir/config" HOME="$dir"

for kind in fat32 ntfs; do
    img="$dir/$kind.img"
    "$cli" scan -q --json --mode smart --types all "$img" >"$dir/$kind.ours.json"
    rm -rf "$dir/$kind.ours" "$dir/$kind.photorec"
    "$cli" recover -q --mode smart --types all --all -o "$dir/$kind.ours" "$img" >/dev/null || [ $? = 3 ]
    mkdir -p "$dir/$kind.photorec"
    (cd "$dir" && photorec /log /d "$dir/$kind.photorec/out" /cmd "$img" \
        partition_none,blocksize,512,options,paranoid,fileopt,everything,enable,wholespace,search \
        >/dev/null 2>&1) || true
    python3 - "$img" "$dir/$kind.ours" "$dir/$kind.photorec" "$dir/$kind.ours.json" <<'PY'
import glob, hashlib, json, os, sys
img, ours_dir, pr_dir, listed = sys.argv[1:5]
placed = [l.rstrip("\n").split("\t") for l in open(img + ".tsv")]
type_of = {sha: t for off, size, sha, t in placed}
at = {int(off): int(size) for off, size, sha, t in placed}

def exact(folder):
    got = {}
    for p in glob.glob(os.path.join(folder, "**", "*"), recursive=True):
        if os.path.isfile(p) and not p.endswith("report.xml"):
            got[hashlib.sha256(open(p, "rb").read()).hexdigest()] = 1
    per = {}
    for off, size, sha, t in placed:
        per[t] = per.get(t, 0) + got.get(sha, 0)
    return per

ours, pr = exact(ours_dir), exact(pr_dir)
states, wrong = {}, 0
for f in json.load(open(listed)):
    states[f["content"]] = states.get(f["content"], 0) + 1
    if f["content"] == "damaged" and at.get(f["location"]) == f["size"]:
        wrong += 1
count = {}
for off, size, sha, t in placed:
    count[t] = count.get(t, 0) + 1
print("%s: %d deleted files whole in the image" % (os.path.basename(img), len(placed)))
print("content check: %s; damaged flagged on files listed exactly as placed: %d"
      % (", ".join("%s %d" % kv for kv in sorted(states.items())), wrong))
print("| type | placed | dorvane exact | PhotoRec exact |")
print("|---|---:|---:|---:|")
for t in sorted(count):
    print("| %s | %d | %d | %d |" % (t, count[t], ours.get(t, 0), pr.get(t, 0)))
print("| all | %d | %d | %d |" % (len(placed), sum(ours.values()), sum(pr.values())))
print()
PY
done
