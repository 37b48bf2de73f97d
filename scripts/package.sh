#!/usr/bin/env bash
# Builds the Debian packages from build/ (or $BUILD_DIR) and checks them: the menu entry,
# the AppStream metadata and lintian (errors fail; warnings are shown).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" "$@"
rm -f "$build"/*.deb "$build"/*.ddeb
(cd "$build" && cpack -G DEB >/dev/null)
desktop-file-validate "$root/packaging/io.github.velloran.Dorvane.desktop"
appstreamcli validate --no-net "$root/packaging/io.github.velloran.Dorvane.metainfo.xml"
# lintian says so when it runs as root; that is no finding.
findings=$(lintian --fail-on error --tag-display-limit 0 "$build"/*.deb 2>&1) || { echo "$findings"; exit 1; }
echo "$findings" | grep -v 'running with root privileges' || true
ls "$build"/*.deb "$build"/*.ddeb
