#!/usr/bin/env bash
# Copies the shared carving corpus (real files of every carved type, see its MANIFEST.md)
# into corpus/ and writes corpus.tsv: type folder, file, size, sha256. The tests build
# their raw images from these files. Usage: import-corpus.sh [CORPUS_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="${1:-$here/../../../../shared/corpus}" # beside the repository
[ -f "$src/MANIFEST.md" ] || { echo "no corpus at $src" >&2; exit 1; }

rm -rf "$here/corpus"
mkdir -p "$here/corpus"
tsv="$here/corpus.tsv"
: >"$tsv"
for dir in "$src"/*/; do
    type="$(basename "$dir")"
    mkdir -p "$here/corpus/$type"
    for f in "$dir"*; do
        [ -f "$f" ] || continue
        name="$(basename "$f")"
        cp "$f" "$here/corpus/$type/$name"
        printf '%s\t%s\t%s\t%s\n' "$type" "$name" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)" >>"$tsv"
    done
done
sort -o "$tsv" "$tsv"
echo "$(wc -l <"$tsv") files"
