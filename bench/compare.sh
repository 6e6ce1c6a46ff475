#!/usr/bin/env bash
# Builds the benchmarks without sanitizers (RelWithDebInfo, warnings as errors) and compares the
# client with surf and a minimal GTK + WebKitGTK viewer in a throw-away X session; prints one
# Markdown table and writes it to build/bench/compare.md. Run by hand; CI never runs it.
#   bench/compare.sh [--rounds N] [--span S] [--settle S] [--reactions N]
# Defaults: 5 rounds, 60 s idle spans, 10 s of settling, 40 guard reactions: about 45 minutes.
# Keep the machine otherwise quiet while it runs: the table notes the load average.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$here/build/bench}"
# A port of its own, so that a demo site already running on the default port is no obstacle.
site="${BENCH_SITE_BASE:-http://127.0.0.1:18790}"

# What building and the session need, and the reference browser; installed when missing.
"$here/scripts/setup.sh" client surf xvfb xauth openbox xdotool x11-utils dbus libxdamage-dev libxtst-dev

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELVETDEN_BENCH=ON \
  -DVELVETDEN_SANITIZE=OFF -DVELVETDEN_WERROR=ON -DVELVETDEN_TESTS=OFF \
  -DVELVETDEN_SITE_BASE="$site" >/dev/null
cmake --build "$build" --target compare_bench
exec "$here/tests/desktop/xsession.sh" "$build/bench/compare_bench" --out "$build/compare.md" "$@"
