#!/usr/bin/env bash
# Builds the frontend in the given folder: npm ci when node_modules is missing or older than the
# lock file, then the production build into <folder>/dist.
set -euo pipefail
cd "$1"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run build --silent
