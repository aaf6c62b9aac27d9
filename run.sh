#!/usr/bin/env bash
# Sets up a fresh machine, builds Quillmere and starts it. Arguments go to the application.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build"
app="$here/build/bin/quillmere"
if [[ ! -x "$app" ]]; then
    echo "The application was not built."
    exit 1
fi
exec "$app" "$@"
