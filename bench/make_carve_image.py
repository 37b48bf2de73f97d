#!/usr/bin/env python3
"""Writes a raw carving benchmark image: make_carve_image.py CORPUS_DATA IMAGE SIZE_MIB KIND

dense:  runs of random bytes and zeros (60:40) with every corpus file in turn between them;
sparse: zeros with a picture every few MiB.
Files start at sector boundaries; IMAGE.tsv lists "offset size sha256 type" of each file
that lies whole in the image.
"""
import os
import random
import sys

data, img, mib, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
pictures = ("jpeg", "png", "gif", "bmp", "tiff")
files = []
for line in open(os.path.join(data, "corpus.tsv")):
    t, name, size, sha = line.rstrip("\n").split("\t")
    files.append((t, name, open(os.path.join(data, "corpus", t, name), "rb").read(), sha))
rng = random.Random(1234)
total = mib << 20
placed = []
with open(img, "wb") as out:
    pos, k = 0, 0
    while pos < total:
        if kind == "dense":
            run = 512 * (1 + rng.randrange(512))
            out.write(rng.randbytes(run) if rng.random() < 0.6 else bytes(run))
        else:
            run = 512 * (1 + rng.randrange(16384))
            out.write(bytes(run))
        pos += run
        t, name, body, sha = files[k % len(files)]
        k += 1
        while kind != "dense" and t not in pictures:
            t, name, body, sha = files[k % len(files)]
            k += 1
        placed.append((pos, len(body), sha, t))
        pad = (-len(body)) % 512
        out.write(body + bytes(pad))
        pos += len(body) + pad
    out.truncate(total)
with open(img + ".tsv", "w") as m:
    for p in placed:
        if p[0] + p[1] <= total:
            m.write("%d\t%d\t%s\t%s\n" % p)
