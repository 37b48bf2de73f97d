#!/usr/bin/env bash
# The main job: builds Dorvane and opens the desktop program on the small demo image when
# a display is there; otherwise (or with DORVANE_DEMO=cli) runs dorvane-cli on it. With
# arguments, scans the given drives or images with dorvane-cli.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cli="$build/dorvane-cli"
if [ $# -eq 0 ]; then
    demo="$build/demo.img"
    [ -f "$demo" ] || xz -dc "$root/tests/fixtures/demo.img.xz" >"$demo"
    if [ "${DORVANE_DEMO:-}" != cli ] && [ -x "$build/dorvane" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "== opening the desktop program on the demo image (check it, press Start Scan)"
        exec "$build/dorvane" -i "$demo"
    fi
    [ "${DORVANE_DEMO:-}" = cli ] || echo "== no display here: the command-line demo instead (the window: $build/dorvane -i IMAGE)"
    echo "== drives (this machine and the demo image)"
    "$cli" drives --image "$demo" || true
    echo "== scan of the demo image"
    "$cli" scan "$demo"
    exit $?
fi
"$cli" scan "$@"
