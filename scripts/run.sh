#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it (arguments are passed to the player).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
scripts/install-desktop.sh build/nuvra
exec build/nuvra "$@"
