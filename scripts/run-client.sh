#!/usr/bin/env bash
# Builds the client and runs it against the project's demo site on loopback.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh client
cmake --preset release >/dev/null
cmake --build --preset release

site_pid=""
if ! (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then
  build/release/tests/site/velvetden-site --root build/release/site/www --port 8765 >/dev/null &
  site_pid=$!
  trap '[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true' EXIT
fi
build/release/velvetden
