#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Quillmere.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUILLMERE_BUILD_DIR:-$here/build}"

debian_packages=(
    cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev
    libsimdjson-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang-19 libclang-rt-19-dev clang-format-19
    libsystemd-dev systemd systemd-journal-remote
    fonts-jetbrains-mono python3-fonttools python3-brotli
    jq
)
# Node.js may come from elsewhere than Debian (its own npm included); take Debian's only when absent.
command -v npm >/dev/null 2>&1 || debian_packages+=(nodejs npm)

missing=()
for p in "${debian_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing packages. Install them with:"
        echo "sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
        apt-get update
        apt-get install -y --no-install-recommends "${missing[@]}"
    fi
fi

# Font files, the colour scale package and the icon set come from npm; they live in the build
# folder and are never committed.
npm_dir="$build_dir/npm"
npm_packages=(
    "@fontsource/ibm-plex-mono@5"
    "@fontsource/google-sans-code@5"
    "@fontsource/dm-sans@5"
    "@fontsource/source-sans-3@5"
    "@radix-ui/colors@3.0.0"
    "@phosphor-icons/core@2.1.1"
)
stamp="$npm_dir/.installed"
want="${npm_packages[*]}"
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
    mkdir -p "$npm_dir"
    [[ -f "$npm_dir/package.json" ]] || echo '{"name":"quillmere-assets","private":true}' >"$npm_dir/package.json"
    echo "setup: installing npm packages into $npm_dir"
    (cd "$npm_dir" && npm install --no-audit --no-fund --loglevel=error "${npm_packages[@]}")
    echo "$want" >"$stamp"
fi
