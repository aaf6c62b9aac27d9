#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-19 and runs each for a bounded time, in parallel.
# Usage: scripts/fuzz.sh [seconds-per-target]   Fails when any target finds a crash.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build-fuzz"
seconds="${1:-60}"
# Warnings are errors for the g++ builds; clang sees deprecations inside libstdc++ itself.
CC=clang-19 CXX=clang++-19 "$here/scripts/build.sh" "$build_dir" -DQUILLMERE_FUZZ=ON -DQUILLMERE_WERROR=OFF \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19
shopt -s nullglob
targets=("$build_dir"/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then
    echo "fuzz: no targets"
    exit 0
fi
pids=()
for t in "${targets[@]}"; do
    name="$(basename "$t")"
    corpus="$build_dir/corpus/$name"
    mkdir -p "$corpus"
    seeds="$here/tests/fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [[ -d "$seeds" ]] && args+=("$seeds")
    (cd "$build_dir" && "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=0 "${args[@]}" >"$build_dir/$name.log" 2>&1) &
    pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
    pid="${entry%%:*}"
    name="${entry#*:}"
    if wait "$pid"; then
        echo "fuzz: $name ran ${seconds}s without a crash"
    else
        echo "fuzz: $name FAILED"
        tail -n 40 "$build_dir/$name.log"
        failed=1
    fi
done
exit "$failed"
