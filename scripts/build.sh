#!/usr/bin/env bash
# Configures and builds one build folder. Usage: scripts/build.sh BUILD_DIR [cmake options...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
shift
opts=(-G Ninja -DCMAKE_BUILD_TYPE="${QUILLMERE_BUILD_TYPE:-RelWithDebInfo}")
if [[ "${CI:-}" == "true" ]]; then
    opts+=(-DQUILLMERE_WERROR=ON)
fi
cmake -S "$here" -B "$build_dir" "${opts[@]}" "$@" >/dev/null
# The load limit keeps several builds on one machine from swamping it.
cmake --build "$build_dir" --parallel "$(nproc)" -- -l "$(nproc)"
