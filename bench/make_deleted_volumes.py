#!/usr/bin/env python3
"""Writes two small real volumes whose files were deleted: make_deleted_volumes.py CORPUS_DATA OUTDIR

fat32.img: every other corpus file (300 MiB, 4 KiB clusters), copied in with mtools and then deleted (mkfs.fat);
ntfs.img:  the rest, written through ntfs-3g and then deleted (mkntfs; needs root and FUSE).
Each IMAGE.tsv lists "offset size sha256 type" of each file whose bytes are still whole in
the image at a sector boundary (ntfs-3g empties a file that lived inside its MFT record
when it deletes it: such a file is gone for every tool, and left out).
"""
import hashlib
import os
import subprocess
import sys
import tempfile

data, out = sys.argv[1], sys.argv[2]
files = []
for line in open(os.path.join(data, "corpus.tsv")):
    t, name, size, sha = line.rstrip("\n").split("\t")
    files.append((t, name, open(os.path.join(data, "corpus", t, name), "rb").read()))
os.makedirs(out, exist_ok=True)


def run(cmd, env=None):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, **(env or {})))


def listing(img, placed):
    with open(img, "rb") as f:
        image = f.read()
    with open(img + ".tsv", "w") as tsv:
        for t, name, body in placed:
            at = image.find(body)
            while at >= 0 and at % 512:
                at = image.find(body, at + 1)
            if at >= 0:
                tsv.write("%d\t%d\t%s\t%s\n" % (at, len(body), hashlib.sha256(body).hexdigest(), t))


def fat32(img, placed):
    tmp = tempfile.mkdtemp(prefix="fatvol-")
    rc = os.path.join(tmp, "mtoolsrc")
    with open(rc, "w") as f:
        f.write("default_codepage=437\n")
    env = {"MTOOLS_SKIP_CHECK": "1", "MTOOLSRC": rc}
    if os.path.exists(img):
        os.remove(img)
    run(["mkfs.fat", "-C", "-F", "32", "-S", "512", "-s", "8", "-n", "DELETED", img, str(300 * 1024)], env)
    for i, (t, name, body) in enumerate(placed):
        src = os.path.join(tmp, "f")
        with open(src, "wb") as f:
            f.write(body)
        run(["mcopy", "-i", img, src, "::F%03d.BIN" % i], env)
    for i in range(len(placed)):
        run(["mdel", "-i", img, "::F%03d.BIN" % i], env)


def ntfs(img, placed):
    mnt = tempfile.mkdtemp(prefix="ntfsvol-")
    with open(img, "wb") as f:
        f.truncate(64 << 20)
    run(["mkntfs", "-F", "-Q", "-c", "4096", "-L", "DELETED", img])
    run(["ntfs-3g", img, mnt])
    try:
        for i, (t, name, body) in enumerate(placed):
            with open(os.path.join(mnt, "f%03d.bin" % i), "wb") as f:
                f.write(body)
        for i in range(len(placed)):
            os.remove(os.path.join(mnt, "f%03d.bin" % i))
    finally:
        run(["umount", mnt])
        os.rmdir(mnt)


for kind, make, share in (("fat32", fat32, files[0::2]), ("ntfs", ntfs, files[1::2])):
    img = os.path.join(out, kind + ".img")
    make(img, share)
    listing(img, share)
    print("%s: %d files written and deleted, %d still whole"
          % (img, len(share), sum(1 for _ in open(img + ".tsv"))))
