#!/usr/bin/env bash
# Builds everything and runs every test. Passing tests print one line each in the log;
# failing ones print their whole output; ctest's summary is the last lines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" "$@"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" > "$build/ctest.log" 2>&1 || status=$?
grep -v -E '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed)' "$build/ctest.log"
exit "$status"
