#!/usr/bin/env bash
# Builds everything with warnings as errors and the address and undefined-behaviour sanitizers,
# then runs the whole test suite: unit tests, desktop tests under Xvfb, the fuzzers for a while.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh all
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci
if [ -x tests/fuzz/run-fuzzers.sh ]; then
  tests/fuzz/run-fuzzers.sh build/fuzz "${VELVETDEN_FUZZ_SECONDS:-20}"
fi
