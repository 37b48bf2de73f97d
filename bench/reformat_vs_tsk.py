#!/usr/bin/env python3
"""FAT32 DeepScan after a format, file by file against the image's truth, beside The Sleuth Kit.

Usage: bench/reformat_vs_tsk.py [--cli PATH] IMAGE MANIFEST [IMAGE MANIFEST ...]
       bench/reformat_vs_tsk.py [--cli PATH] --generated COUNT IMAGE
The second form takes the large image `bench/deepscan.sh --fat32` builds (COUNT files, the
same seed), whose truth is regenerated here: every file's path and sha256 before the format.
Which bytes the format and the new file overwrote is not known there, so a file counts as
intact when either tool brought it back byte-exact.

For each former or deleted file of the manifest whose entry survived the format, counts:
  listed      a file of that name (a lost first character as "_", case aside) was listed, or one
              whose bytes came back with the manifest's sha256 under another name
  in folder   ... under a folder of the file's own folder name (or in the root, for root files);
              a folder whose entry is gone counts under its placeholder ("Deleted N", N its
              first cluster)
  byte-exact  a listed file came back with the manifest's sha256 (intact files only)
  rated right "Excellent" exactly when no byte of it was overwritten (DeepScan only)
Dorvane: `scan --mode deep --csv` and `recover --mode deep --all --report`.
The Sleuth Kit: `fls -r -d -p` (deleted entries with paths) and `tsk_recover -e` (all files).
"""
import csv
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = "{http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML}"


def same_name(found, want, lost_first):
    found, want = found.lower(), want.lower()
    return found == want or (lost_first and found[1:] == want[1:] and found[:1] == "_")


def parent(path):
    parts = [p for p in path.split("/") if p]
    return parts[-2] if len(parts) > 1 else ""


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def survivors(manifest):
    with open(manifest, encoding="utf-8") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    out = []
    for r in rows:
        notes = r["note"].split(";")
        if "folder" in notes or r["state"] not in ("former", "deleted") or "entry-lost" in notes:
            continue
        out.append({"path": r["path"], "sha": r["sha256"], "intact": r["overwritten"] == "no",
                    "lost": "lost-first-char" in notes})
    first = {}
    for r in rows:
        m = re.search(r"clusters=(\d+)", r["note"])
        if "folder" in r["note"].split(";") and m:
            first[r["path"]] = m.group(1)
    for t in out:
        folder = t["path"].rsplit("/", 1)[0]
        t["parents"] = {parent(t["path"]).lower()}
        if folder in first:
            t["parents"].add(f"deleted {first[folder]}")
    return out


def dorvane(cli, image, work):
    scan = subprocess.run([cli, "scan", "--mode", "deep", "-q", "--csv", image], stdout=subprocess.PIPE,
                          check=False).stdout.decode("utf-8")
    rating = {}
    for r in csv.DictReader(scan.splitlines()):
        folder = r["folder"].split("\\", 1)[1].replace("\\", "/") if "\\" in r["folder"] else ""
        rating[folder + r["name"]] = r["condition"]
    report = os.path.join(work, "report.xml")
    rc = subprocess.run([cli, "recover", "--mode", "deep", "-q", "--all", "-o", os.path.join(work, "dv"),
                         "--report", report, image], stdout=subprocess.DEVNULL, check=False).returncode
    files = []
    for fo in ET.parse(report).getroot().iter(NS + "fileobject"):
        name = fo.findtext(NS + "filename")
        digest = fo.findtext(NS + "hashdigest") if fo.findtext(NS + "outcome") == "restored" else None
        files.append({"path": name, "sha": digest, "rating": rating.get(name)})
    return files, rc


def sleuthkit(image, work):
    out = subprocess.run(["fls", "-r", "-d", "-p", "-f", "fat32", image], stdout=subprocess.PIPE,
                         check=False).stdout.decode("utf-8", "replace")
    listed = [m.group(1) for m in re.finditer(r"^\S+/r \* \d+:\t(.*)$", out, re.M)]
    dest = os.path.join(work, "tsk")
    subprocess.run(["tsk_recover", "-e", "-f", "fat32", image, dest], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    digests = {}
    for d, _, names in os.walk(dest):
        for n in names:
            digests[os.path.relpath(os.path.join(d, n), dest)] = sha(os.path.join(d, n))
    return [{"path": p, "sha": digests.get(p), "rating": None} for p in listed]


def score(truth, files, rated):
    c = {"listed": 0, "in folder": 0, "byte-exact": 0, "rated right": 0}
    wrong = []
    by_name, by_sha = {}, {}
    for f in files:
        name = f["path"].rsplit("/", 1)[-1].lower()
        by_name.setdefault(name, []).append(f)
        by_name.setdefault("_" + name[1:], []).append(f)
        by_sha.setdefault(f["sha"], []).append(f)
    for t in truth:
        want = t["path"].rsplit("/", 1)[-1].lower()
        hits = list(by_name.get(want, []))
        if t["lost"]:
            hits += [f for f in by_name.get("_" + want[1:], []) if f not in hits]
        hits = [f for f in hits if same_name(f["path"].rsplit("/", 1)[-1], want, t["lost"])]
        exact = by_sha.get(t["sha"], []) if t["intact"] else []
        hits += [f for f in exact if f not in hits]
        if not hits:
            continue
        c["listed"] += 1
        placed = [f for f in hits if parent(f["path"]).lower() in t["parents"]]
        c["in folder"] += bool(placed)
        best = placed or hits
        c["byte-exact"] += bool(exact)
        if rated:
            good = any((f["rating"] == "Excellent") == t["intact"] for f in best)
            c["rated right"] += good
            if not good:
                wrong.append(f"{t['path']} ({best[0]['rating']})")
    return c, wrong


def generated(total):
    import random
    rng = random.Random(7)
    out = []
    for i in range(total):
        d = "/Projects/Year %d/Client %03d/Folder %d" % (2000 + i // 5000, i // 100 % 50, i // 20 % 5)
        size = rng.choice([1024, 6000, 40000, 200000])
        name = "document %06d.%s" % (i, ("txt", "pdf", "jpg", "zip")[i % 4])
        digest = hashlib.sha256(rng.randbytes(size)).hexdigest()
        out.append({"path": f"{d}/{name}", "sha": digest, "intact": True, "lost": i % 10 in (0, 4, 8),
                    "parents": {d.rsplit("/", 1)[-1].lower()}})
    return out


def main():
    args = sys.argv[1:]
    cli = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "dorvane-cli")
    if args[:1] == ["--cli"]:
        cli, args = args[1], args[2:]
    if args[:1] == ["--generated"]:
        truth, image = generated(int(args[1])), args[2]
        with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(image))) as work:
            ours, rc = dorvane(cli, image, work)
            theirs = sleuthkit(image, work)
            got = {f["sha"] for f in ours + theirs}
            for t in truth:
                t["intact"] = t["sha"] in got
            intact = sum(t["intact"] for t in truth)
            print(f"{os.path.basename(image)}: {len(truth)} files before the format, {intact} back byte-exact "
                  "by either tool")
            c, wrong = score(truth, ours, True)
            print(f"  DeepScan        listed {c['listed']}, in folder {c['in folder']}, byte-exact "
                  f"{c['byte-exact']}/{intact}, rated right {c['rated right']}, recover exit {rc}")
            print(f"    rated wrong: {len(wrong)}" + "".join(f"\n      {w}" for w in wrong[:10]))
            c, _ = score(truth, theirs, False)
            print(f"  The Sleuth Kit listed {c['listed']}, in folder {c['in folder']}, byte-exact "
                  f"{c['byte-exact']}/{intact}")
        return
    for image, manifest in zip(args[0::2], args[1::2]):
        truth = survivors(manifest)
        intact = sum(t["intact"] for t in truth)
        print(f"{os.path.basename(image)}: {len(truth)} former files whose entry survived, {intact} of them intact")
        with tempfile.TemporaryDirectory() as work:
            files, rc = dorvane(cli, image, work)
            c, wrong = score(truth, files, True)
            print(f"  DeepScan        listed {c['listed']}, in folder {c['in folder']}, byte-exact "
                  f"{c['byte-exact']}/{intact}, rated right {c['rated right']}, recover exit {rc}")
            for w in wrong:
                print(f"    rated wrong: {w}")
            c, _ = score(truth, sleuthkit(image, work), False)
            print(f"  The Sleuth Kit listed {c['listed']}, in folder {c['in folder']}, byte-exact "
                  f"{c['byte-exact']}/{intact}")


if __name__ == "__main__":
    main()
