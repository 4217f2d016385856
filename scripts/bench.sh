#!/usr/bin/env bash
# Builds the test build and runs the benchmarks in bench/ under a private session.
# Usage: scripts/bench.sh [extra arguments for bench/startup.py, e.g. --other audacious]
# The engine's floor (bench/webkit_floor.c) is always measured beside the player, and the catalogue
# parsing (bench/catalogue_bench.cpp) beside xmllint.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh --tests
build=$top/build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVRA_TEST_HOOKS=ON -DNUVRA_BENCH=ON >/dev/null
cmake --build "$build" --target nuvra webkit_floor catalogue_bench -j "$(nproc)"
source "$top/scripts/session.sh"
start_session
trap stop_session EXIT
python3 bench/startup.py "$build/nuvra" --floor "$build/bench/webkit_floor" "$@"
python3 bench/catalogue.py "$build/bench/catalogue_bench"
