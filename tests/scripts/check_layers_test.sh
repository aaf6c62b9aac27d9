#!/usr/bin/env bash
# Runs scripts/check-layers.sh over a small planted tree: each case is one file with one include,
# and the check must flag exactly the includes that point up or sideways.
# Usage: check_layers_test.sh PATH_TO_CHECK_LAYERS_SCRIPT
set -euo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

# file below src/ | the folder-qualified include it plants | flagged (1) or allowed (0)
cases=(
    "base/Clock.h|filter/predicate/Predicate.h|1"
    "filter/predicate/Lexer.cpp|base/HexDigit.h|0"
    "filter/predicate/Parser.cpp|filter/FilterParse.h|1"
    "model/LaneModel.cpp|filter/PredicateCompiler.h|1"
    "model/LaneColor.cpp|base/HexDigit.h|0"
    "model/LogCellTypography.cpp|storage/UserDefaults.h|1"
    "filter/LaneIngestion.cpp|model/LaneModel.h|0"
    "filter/FilterParse.cpp|filter/predicate/Predicate.h|0"
    "sources/LogStreamProcess.cpp|session/Scheduler.h|1"
    "sources/ToolPaths.cpp|storage/StoragePaths.h|1"
    "storage/WindowState.cpp|sources/ToolPaths.h|1"
    "session/WindowViewModel.cpp|storage/WindowState.h|0"
    "session/WindowViewModel.h|shell/AppCoordinator.h|1"
    "shell/AppCoordinator.cpp|session/WindowViewModel.h|0"
    "shell/OpenWindows.cpp|views/window/WindowView.h|1"
    "views/style/ViewColors.cpp|views/grid/LogRow.h|1"
    "views/grid/LogRow.cpp|views/style/ViewColors.h|0"
    "views/grid/LaneColumnView.cpp|views/editing/ChipField.h|0"
    "views/editing/ChipField.h|views/grid/LogRow.h|1"
    "views/editing/ChipField.cpp|views/window/SheetHost.h|1"
    "views/window/WindowView.cpp|views/grid/LanesGrid.h|0"
    "views/window/WindowView.h|shell/AppCoordinator.h|0"
    "views/window/SheetHost.cpp|app/QuillmereApplication.h|1"
    "app/QuillmereApplication.cpp|views/window/WindowView.h|0"
    "app/Bundle.cpp|AppInfo.h|0"
)
expected=()
for entry in "${cases[@]}"; do
    IFS='|' read -r file include flagged <<<"$entry"
    mkdir -p "$tree/src/$(dirname "$file")"
    printf '#include <QString>\n#include "%s"\n' "$include" >>"$tree/src/$file"
    if ((flagged)); then
        expected+=("src/$file:2: ")
    fi
done

status=0
output="$("$check" "$tree" 2>&1)" || status=$?
failed=0
if ((status != 1)); then
    echo "expected exit status 1, got $status"
    failed=1
fi
for prefix in "${expected[@]}"; do
    if ! grep -qF -- "$prefix" <<<"$output"; then
        echo "not flagged: $prefix"
        failed=1
    fi
done
reported="$(grep -c '^src/' <<<"$output" || true)"
if ((reported != ${#expected[@]})); then
    echo "flagged $reported include(s), expected ${#expected[@]}"
    failed=1
fi

# A tree that keeps to the order passes.
rm -rf "$tree/src"
mkdir -p "$tree/src/model" "$tree/src/base"
printf '#include "base/HexDigit.h"\n' >"$tree/src/model/LaneColor.cpp"
printf '#include <QChar>\n' >"$tree/src/base/HexDigit.h"
if ! clean="$("$check" "$tree" 2>&1)"; then
    echo "a tree that keeps to the order failed: $clean"
    failed=1
fi
# A file in a folder the table lacks is reported, so that a new folder gets its place.
mkdir -p "$tree/src/widgets"
printf '#include "model/LogLevel.h"\n' >"$tree/src/widgets/Pane.cpp"
if "$check" "$tree" >/dev/null 2>&1; then
    echo "a file in no layer passed"
    failed=1
fi

if ((failed)); then
    echo "--- check-layers output:"
    echo "$output"
    exit 1
fi
echo "check-layers flagged the ${#expected[@]} planted upward or sideways includes and nothing else"
