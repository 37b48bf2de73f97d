#!/usr/bin/env bash
# Builds every libFuzzer target with clang (build-fuzz) and runs each for SECONDS seconds.
# Fails when a target crashes, leaks or times out. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${FUZZ_JOBS:-2}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDORVANE_FUZZ=ON -DDORVANE_TESTS=OFF >/dev/null
targets=$(cd "$root/tests/fuzz" && ls -1 *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
# shellcheck disable=SC2086
ninja -C "$build" --quiet -j "$jobs" $targets

status=0
for t in $targets; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/seeds/$t"
    dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    echo "== $t (${seconds}s)"
    if ! (cd "$build" && "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=0 "${dirs[@]}" >"$build/$t.log" 2>&1); then
        tail -n 40 "$build/$t.log"
        echo "FAILED: $t (log: $build/$t.log)"
        status=1
    else
        grep -E "^#[0-9]+.*DONE|Done [0-9]+ runs" "$build/$t.log" | tail -n 1 || true
    fi
done
exit $status
