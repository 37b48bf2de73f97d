#!/usr/bin/env bash
# Builds everything and runs every test; ctest's summary is the last lines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" "$@"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" 2>&1 | tail -n "${CTEST_TAIL:-60}"
exit "${PIPESTATUS[0]}"
