#!/usr/bin/env bash
# Builds the benchmarks without sanitizers (RelWithDebInfo) and runs the idle benchmark in a
# throw-away X session, for the face's default timer spacing and for spacing 0.
#   bench/idle.sh [--seconds N] [--spacings MS,MS,...] [--reactions N]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$here/build/bench}"
# A port of its own, so that a demo site already running on the default port is no obstacle.
site="${BENCH_SITE_BASE:-http://127.0.0.1:18790}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELVETDEN_BENCH=ON \
  -DVELVETDEN_SANITIZE=OFF -DVELVETDEN_TESTS=OFF -DVELVETDEN_SITE_BASE="$site" >/dev/null
cmake --build "$build" --target idle_bench
exec "$here/tests/desktop/xsession.sh" "$build/idle_bench" "$@"
