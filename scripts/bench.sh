#!/usr/bin/env bash
# Builds the test build and runs the benchmarks in bench/ under a private session, with the other
# players and tools that are installed measured the same way beside ours.
# Usage: scripts/bench.sh [startup|catalogue|playback|seek|gap|render|decode|handoff|lyrics|skins|skin-memory|plugins|scale|stems|visuals|youtube]... [-- extra arguments for the playback benchmark]
# With no names it runs every benchmark. The engine's floor (bench/webkit_floor.c) is measured beside
# the player: for playback, the same pictures as the main window's visualiser modes and the screen
# window's 2D visualisation, each at its size, with the ratio of the player to each printed at the end (the rows are
# taken in turn, so each shares its floor's load; `playback -- --conditions take-apart` also runs the main window's
# own page in that bare view, whole and with one feature at a time taken out, bench/page_apart.py); the catalogue parsing (bench/catalogue_bench.cpp) beside xmllint, and the add-on package
# verification (bench/plugin_verify_bench.cpp) beside sha256sum; the queue at scale
# (bench/queue_scale.py) beside the probing floor (bench/probe_floor_bench.cpp), and playback from
# four stems (bench/stem_playback_bench.cpp) beside the same track without stems, and the screen
# window's visualisations (bench/visuals.py) beside the same window with its visualisation off, and the
# YouTube list loading (bench/youtube_load_bench.cpp) beside curl, and the seek latency
# (bench/seek_latency.py) beside Audacious and mpv, and the silence between two queued tracks
# (bench/gap.py) beside Audacious and qmmp; the web process's memory with a skin of large
# pictures and after the switch back (bench/skin_memory.py) beside the same with the classic skin.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
which=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do which+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ ${#which[@]} -eq 0 ] && which=(startup catalogue playback seek gap render decode handoff lyrics skins skin-memory plugins scale stems visuals youtube)
scripts/install-deps.sh --bench
build=$top/build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVRA_TEST_HOOKS=ON -DNUVRA_BENCH=ON >/dev/null
cmake --build "$build" --target nuvra webkit_floor catalogue_bench render_bench decode_bench handoff_bench lyrics_bench skin_install_bench plugin_verify_bench probe_floor_bench stem_playback_bench youtube_load_bench -j "$(nproc)"
source "$top/scripts/session.sh"
start_session
trap stop_session EXIT
for name in "${which[@]}"; do
  case "$name" in
    startup)
      others=()
      for peer in audacious qmmp; do command -v "$peer" >/dev/null && others+=(--other "$peer"); done
      python3 bench/startup.py "$build/nuvra" --floor "$build/bench/webkit_floor" "${others[@]}" ;;
    catalogue) python3 bench/catalogue.py "$build/bench/catalogue_bench" ;;
    playback) python3 bench/playback_cost.py "$build/nuvra" --floor "$build/bench/webkit_floor" "$@" ;;
    seek) python3 bench/seek_latency.py "$build/nuvra" ;;
    gap) python3 bench/gap.py "$build/nuvra" ;;
    render) "$build/bench/render_bench" --benchmark_min_time=0.5 ;;
    decode) python3 bench/decode.py "$build/bench/decode_bench" ;;
    handoff) python3 bench/handoff.py "$build/bench/handoff_bench" ;;
    lyrics) "$build/bench/lyrics_bench" --benchmark_min_time=0.5 ;;
    skins) python3 bench/skin_install.py "$build/bench/skin_install_bench" ;;
    skin-memory) python3 bench/skin_memory.py "$build/nuvra" ;;
    plugins) python3 bench/plugin_verify.py "$build/bench/plugin_verify_bench" ;;
    scale) python3 bench/queue_scale.py "$build/nuvra" --floor "$build/bench/probe_floor_bench" --engine "$build/bench/webkit_floor" ;;
    stems) "$build/bench/stem_playback_bench" ;;
    visuals) python3 bench/visuals.py "$build/nuvra" ;;
    youtube) python3 bench/youtube_load.py "$build/bench/youtube_load_bench" ;;
    *) echo "unknown benchmark: $name" >&2; exit 2 ;;
  esac
done
