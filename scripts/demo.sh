#!/usr/bin/env bash
# The main job: builds dorvane-cli and runs it on the given drives or images, or on the
# small demo image (and the machine's own drives) when none is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cli="$build/dorvane-cli"
if [ $# -eq 0 ]; then
    demo="$build/demo.img"
    [ -f "$demo" ] || xz -dc "$root/tests/fixtures/demo.img.xz" >"$demo"
    echo "== drives (this machine and the demo image)"
    "$cli" drives --image "$demo" || true
    echo "== scan of the demo image"
    "$cli" scan "$demo"
    exit $?
fi
"$cli" scan "$@"
