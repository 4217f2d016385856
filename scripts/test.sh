#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every test (unit, audio, end-to-end)
# under a private display, window manager, session bus and sound server, which it stops afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh --tests
jobs=$(nproc)
build=${NUVRA_TEST_BUILD_DIR:-$top/build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVRA_TEST_HOOKS=ON -DNUVRA_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

# shellcheck source=scripts/session.sh
source "$top/scripts/session.sh"
start_session
trap stop_session EXIT

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
