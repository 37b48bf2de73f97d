#!/usr/bin/env python3
"""FAT32 DeepScan after a format, file by file against the image's truth, beside The Sleuth Kit.

Usage: bench/reformat_vs_tsk.py [--cli PATH] IMAGE MANIFEST [IMAGE MANIFEST ...]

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
    for t in truth:
        want = t["path"].rsplit("/", 1)[-1]
        hits = [f for f in files if same_name(f["path"].rsplit("/", 1)[-1], want, t["lost"])]
        exact = [f for f in files if t["intact"] and f["sha"] == t["sha"]]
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


def main():
    args = sys.argv[1:]
    cli = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "dorvane-cli")
    if args[:1] == ["--cli"]:
        cli, args = args[1], args[2:]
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
