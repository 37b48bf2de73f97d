#!/usr/bin/env python3
"""Checks an erased or cleaned volume with other tools than ours, against the image it was
made from and that image's manifest.

  verify_erased.py --mode free|all --original ORIG --image IMG --manifest M.tsv --cli DORVANE_CLI
                   [--offset BYTES --length BYTES] [--target TARGET] [--skip TOOL,...]

The volume lies at --offset for --length bytes in both images (default: the whole file).
--target is what dorvane-cli is pointed at (default: IMG). Prints one line per check,
"ok ..." or "FAIL ...", and exits 1 when a check failed.

Checks:
  outside     the bytes of IMG outside the volume are those of ORIG
  fsck        fsck.fat -n / ntfsfix -n find nothing to fix
  live        (free) every live file of the manifest reads back with its sha256 (mtools / ntfscat)
  fresh       (all) the same kind and label as before, and an empty root folder
  names       fls -r -d lists no deleted name (NTFS system orphans aside)
  tsk         tsk_recover -e gives back no forbidden content
  photorec    PhotoRec (whole space) gives back no forbidden content
  dorvane-*   dorvane-cli recover --all in default, deep and smart mode gives back none
  bytes       no 64-byte piece of a deleted file (as TSK got it from ORIG) lies anywhere in the
              volume, unless a live file holds it too
  name-bytes  no deleted name lies anywhere in the volume as UTF-16 (NTFS: the whole name; FAT:
              the first long-name piece), unless a live name begins the same way
Forbidden content: in free mode the deleted files of the manifest, in all mode every file.
"""
import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

EMPTY = hashlib.sha256(b"").hexdigest()
failed = False


def report(name, ok, detail=""):
    global failed
    failed = failed or not ok
    print(("ok   " if ok else "FAIL ") + name + (": " + detail if detail else ""))


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def sha_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def hashes_under(folder):
    out = {}
    for root, _, files in os.walk(folder):
        for name in files:
            p = os.path.join(root, name)
            out[sha_file(p)] = os.path.relpath(p, folder)
    return out


def manifest(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        next(f)
        for line in f:
            p = line.rstrip("\n").split("\t")
            rows.append({"path": p[0], "size": int(p[1]), "sha": p[2], "state": p[3], "note": p[5]})
    return rows


def slice_volume(image, offset, length, dest):
    with open(image, "rb") as src, open(dest, "wb") as out:
        src.seek(offset)
        left = length
        while left > 0:
            block = src.read(min(left, 1 << 20))
            if not block:
                break
            out.write(block)
            left -= len(block)


def blkid(path):
    r = run(["blkid", "-p", "-o", "export", path])
    return dict(l.split("=", 1) for l in r.stdout.decode("utf-8", "replace").splitlines() if "=" in l)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mode", choices=["free", "all"], required=True)
    ap.add_argument("--original", required=True)
    ap.add_argument("--image", required=True)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--offset", type=int, default=0)
    ap.add_argument("--length", type=int, default=0)
    ap.add_argument("--target")
    ap.add_argument("--skip", default="")
    a = ap.parse_args()
    skip = set(a.skip.split(",")) - {""}
    length = a.length or os.path.getsize(a.image) - a.offset
    target = a.target or a.image
    rows = manifest(a.manifest)
    files = [r for r in rows if "folder" not in r["note"].split(";") and r["sha"] != "-"]
    live = {r["sha"] for r in files if r["state"] == "live"}
    if a.mode == "free":
        forbidden = {r["sha"]: r["path"] for r in files if r["state"] != "live" and r["sha"] not in live}
    else:
        forbidden = {r["sha"]: r["path"] for r in files}
    forbidden.pop(EMPTY, None)

    work = tempfile.mkdtemp(prefix="verify-erased-")
    try:
        vol = os.path.join(work, "volume.img")
        orig_vol = os.path.join(work, "original.img")
        slice_volume(a.image, a.offset, length, vol)
        slice_volume(a.original, a.offset, length, orig_vol)
        before = blkid(orig_vol)
        ntfs = before.get("TYPE") == "ntfs"

        if "outside" not in skip:
            same = True
            with open(a.original, "rb") as o, open(a.image, "rb") as n:
                for start, end in ((0, a.offset), (a.offset + length, os.path.getsize(a.original))):
                    o.seek(start)
                    n.seek(start)
                    if hashlib.sha256(o.read(end - start)).digest() != hashlib.sha256(n.read(end - start)).digest():
                        same = False
            report("outside", same and os.path.getsize(a.original) == os.path.getsize(a.image))

        if "fsck" not in skip:
            # Clean, or with no complaint the original did not have already (a label the
            # checker calls invalid stays the label it was).
            def complaints(path):
                r = run(["ntfsfix", "-n", path] if ntfs else ["fsck.fat", "-n", path])
                lines = r.stdout.decode("utf-8", "replace").replace(path, "VOLUME").splitlines()
                return r.returncode, [l for l in lines if "files," not in l and "processed successfully" not in l]
            code, said = complaints(vol)
            code_before, said_before = complaints(orig_vol)
            clean = code == 0 and not any("error" in l.lower() or "differ" in l.lower() for l in said)
            report("fsck", clean or (code == code_before and said == said_before), " | ".join(said))

        if a.mode == "free" and "live" not in skip:
            bad = []
            for row in files:
                if row["state"] != "live":
                    continue
                if ntfs:
                    got = run(["ntfscat", "-f", vol, row["path"]]).stdout
                else:
                    got = run(["mtype", "-i", vol, "::" + row["path"]], env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout
                if hashlib.sha256(got).hexdigest() != row["sha"]:
                    bad.append(row["path"])
            report("live", not bad, ", ".join(bad))

        if a.mode == "all" and "fresh" not in skip:
            after = blkid(vol)
            same = all(after.get(k) == before.get(k) for k in ("TYPE", "LABEL", "VERSION"))
            listing = run(["fls", vol]).stdout.decode("utf-8", "replace").splitlines()
            user = [l for l in listing if "\t" in l and not l.split("\t", 1)[1].startswith("$")
                    and "(Volume Label Entry)" not in l]
            report("fresh", same and not user,
                   f"before {before.get('TYPE')}/{before.get('VERSION')}/{before.get('LABEL')}, "
                   f"after {after.get('TYPE')}/{after.get('VERSION')}/{after.get('LABEL')}; root: {user}")

        if "names" not in skip:
            listing = run(["fls", "-r", "-d", vol]).stdout.decode("utf-8", "replace").splitlines()
            names = [l.split("\t", 1)[1] for l in listing if "\t" in l]
            left = [n for n in names if not n.startswith("$OrphanFiles/OrphanFile-") and not n.startswith("$")]
            report("names", not left, ", ".join(left[:10]))

        def check_outputs(name, folder):
            got = hashes_under(folder)
            leaks = [f"{forbidden[h]} (as {got[h]})" for h in got if h in forbidden]
            report(name, not leaks, "; ".join(leaks[:10]))

        if "tsk" not in skip:
            out = os.path.join(work, "tsk")
            run(["tsk_recover", "-e", vol, out])
            check_outputs("tsk", out)

        if "photorec" not in skip and shutil.which("photorec"):
            out = os.path.join(work, "photorec")
            os.mkdir(out)
            run(["photorec", "/log", "/d", os.path.join(out, "rec"), "/cmd", vol,
                 "partition_none,options,paranoid,fileopt,everything,enable,wholespace,search"], cwd=work)
            check_outputs("photorec", out)

        for mode in ("default", "deep", "smart"):
            if "dorvane" in skip:
                break
            out = os.path.join(work, "dorvane-" + mode)
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
            run([a.cli, "recover", "--mode", mode, "--all", "--zero", "-q", "-y", "-o", out, target], env=env)
            check_outputs("dorvane-" + mode, out)

        if "name-bytes" not in skip:
            with open(vol, "rb") as f:
                volume = f.read()
            def base(r):
                return r["path"].rsplit("/", 1)[1]
            # Live files and the folders they lie in (the manifest lists no live folder).
            live_names = [part for r in rows if r["state"] == "live" and a.mode == "free"
                          for part in r["path"].split("/") if part]
            gone = {base(r) for r in rows if r["state"] != "live" or a.mode == "all"}
            width = None if ntfs else 5
            left = []
            for name in sorted(gone):
                key = name[:width] if width else name
                if len(key) < 5 or any(l.startswith(key) for l in live_names):
                    continue
                if key.encode("utf-16-le") in volume:
                    left.append(name)
            report("name-bytes", not left, ", ".join(left[:10]))

        if "bytes" not in skip:
            out = os.path.join(work, "before")
            run(["tsk_recover", orig_vol, out])  # deleted files only
            live_bytes = b""
            if a.mode == "free":
                live_dir = os.path.join(work, "live")
                run(["tsk_recover", "-a", vol, live_dir])
                for p in glob.glob(os.path.join(live_dir, "**", "*"), recursive=True):
                    if os.path.isfile(p):
                        with open(p, "rb") as f:
                            live_bytes += f.read() + b"\0"
            with open(vol, "rb") as f:
                volume = f.read()
            found = []
            for p in glob.glob(os.path.join(out, "**", "*"), recursive=True):
                if not os.path.isfile(p):
                    continue
                with open(p, "rb") as f:
                    data = f.read()
                if a.mode == "free" and sha_file(p) not in forbidden:
                    continue  # not a deleted file's content as the manifest knows it
                for at in range(0, max(len(data) - 64, 0) + 1, 4096):
                    piece = data[at:at + 64]
                    if len(piece) == 64 and len(set(piece)) > 4 and piece not in live_bytes and piece in volume:
                        found.append(os.path.relpath(p, out))
                        break
            report("bytes", not found, ", ".join(found[:10]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
