#!/usr/bin/env bash
# Installs the Debian packages that are missing (and only those), so a second run costs nothing.
# Usage: scripts/install-deps.sh [--tests] [--bench]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
for arg in "$@"; do
  case "$arg" in
    --tests) lists+=("$here/test-packages.txt") ;;
    --bench) lists+=("$here/test-packages.txt" "$here/bench-packages.txt") ;;
  esac
done
want=$(grep -h -v -E '^\s*(#|$)' "${lists[@]}")
missing=()
for p in $want; do
  # Node.js may come from elsewhere than Debian (its npm then conflicts with Debian's): a working
  # node and npm on the PATH are enough.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
