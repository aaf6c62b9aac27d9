#!/usr/bin/env bash
# Checks that every `#include "dir/..."` under src/ points down the layers, lowest first:
#   base, predicate (filter/predicate), model, filter, sources | storage, session, shell,
#   views/style, views/editing, views/grid, views/window, app
# A file may include its own layer and any lower one; layers on one rank (sources and storage)
# stay apart. The editing views sit below the grid, whose lane columns host the lane editor and
# the search field. Includes without a folder (generated headers) and
# folders outside the table (system and third-party headers) are not checked.
# Usage: scripts/check-layers.sh [ROOT]   (ROOT holds src/; default: this checkout)
# Prints each offending include and exits 1 when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [[ ! -d "$root/src" ]]; then
    echo "check-layers: no src/ folder in $root" >&2
    exit 2
fi

declare -A rank=(
    [base]=0 [predicate]=1 [model]=2 [filter]=3 [sources]=4 [storage]=4 [session]=5 [shell]=6
    [views/style]=7 [views/editing]=8 [views/grid]=9 [views/window]=10 [app]=11
)

# The layer a path below src/ belongs to, or nothing when it is in no layer.
layer_of() {
    case "$1" in
        filter/predicate/*) echo predicate ;;
        views/style/* | views/grid/* | views/editing/* | views/window/*)
            local rest="${1#views/}"
            echo "views/${rest%%/*}"
            ;;
        */*)
            local top="${1%%/*}"
            [[ -n "${rank[$top]+set}" ]] && echo "$top"
            ;;
    esac
    return 0
}

offences=0
while IFS= read -r -d '' file; do
    relative="${file#"$root/src/"}"
    from="$(layer_of "$relative")"
    if [[ -z "$from" ]]; then
        echo "src/$relative: in no layer (add its folder to scripts/check-layers.sh)"
        offences=$((offences + 1))
        continue
    fi
    line_number=0
    while IFS= read -r line; do
        line_number=$((line_number + 1))
        [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        included="${BASH_REMATCH[1]}"
        to="$(layer_of "$included")"
        [[ -z "$to" || "$to" == "$from" ]] && continue
        if ((rank[$to] >= rank[$from])); then
            echo "src/$relative:$line_number: $from includes $to: #include \"$included\""
            offences=$((offences + 1))
        fi
    done <"$file"
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if ((offences > 0)); then
    echo "check-layers: $offences include(s) against the layer order" >&2
    exit 1
fi
echo "check-layers: every include points down"
