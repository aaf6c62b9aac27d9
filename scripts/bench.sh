#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Usage: scripts/bench.sh [name-filter]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build-bench"
"$here/scripts/setup.sh"
QUILLMERE_BUILD_TYPE=Release "$here/scripts/build.sh" "$build_dir" -DQUILLMERE_BENCH=ON
filter="${1:-}"
for b in "$build_dir"/bench/bench_*; do
    [[ -f "$b" && -x "$b" ]] || continue
    [[ -z "$filter" || "$(basename "$b")" == *"$filter"* ]] || continue
    echo "== $(basename "$b")"
    "$b"
done
