#!/usr/bin/env bash
# Pictures of the desktop program for the README: the main window after a scan of the
# demo image, with a picture previewed, and every dialog, at 100 % into docs/ and at
# 200 % (QT_SCALE_FACTOR=2) into docs/200/. Runs under Xvfb, so no display is needed;
# with jwm installed (apt-get install jwm) the windows get a real window manager's frames,
# as on a desktop. jwm draws only the title-bar buttons a window asks for, so a fixed-size
# dialog shows no maximise button there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
ninja -C "$build" --quiet dorvane_ui_tests

# Runs inside the X server: the window manager when there is one (without a tray, so no
# notice balloon covers the main window), then the pictures.
inside='
if command -v jwm >/dev/null; then
    rc_file=$(mktemp)
    echo "<?xml version=\"1.0\"?><JWM><WindowStyle><Font>Sans-10</Font></WindowStyle></JWM>" >"$rc_file"
    jwm -f "$rc_file" >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi
rc=0
"$@" || rc=$?
[ -n "${wm:-}" ] && { kill "$wm" 2>/dev/null || true; rm -f "$rc_file"; }
exit $rc'

shoot() { # folder, scale, screen size
    mkdir -p "$1"
    XDG_CONFIG_HOME="$(mktemp -d)" QT_SCALE_FACTOR="$2" xvfb-run -a -s "-screen 0 $3x24" \
        bash -c "$inside" shoot "$build/tests/dorvane_ui_tests" Screenshots "$1"
}
shoot "$root/docs" 1 1400x900
shoot "$root/docs/200" 2 2800x1800
echo "written: docs/*.png, docs/200/*.png"
