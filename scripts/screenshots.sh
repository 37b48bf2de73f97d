#!/usr/bin/env bash
# Pictures of the desktop program for the README: the main window after a scan of the
# demo image, with a picture previewed, and every dialog. Runs under Xvfb, so no display
# is needed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
ninja -C "$build" --quiet dorvane_ui_tests
mkdir -p "$root/docs"
XDG_CONFIG_HOME="$(mktemp -d)" xvfb-run -a -s "-screen 0 1400x900x24" \
    "$build/tests/dorvane_ui_tests" Screenshots "$root/docs"
echo "written: docs/*.png"
