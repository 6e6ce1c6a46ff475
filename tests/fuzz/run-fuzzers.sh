#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own and runs each for a while.
#   tests/fuzz/run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "$1")
seconds=$2
fuzzers=(velvetden_fuzz_cut_path velvetden_fuzz_exec)

# Coverage and the sanitizers for every library the targets link, not only the targets.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELVETDEN_FUZZ=ON -DVELVETDEN_DESKTOP=OFF -DVELVETDEN_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target "${fuzzers[@]}"

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer#velvetden_fuzz_}
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  echo "== $fuzzer for ${seconds}s"
  if ! "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts" \
       "$corpus" "$top/tests/fuzz/seeds/$name" 2>"$build/fuzz-$name.log"; then
    tail -n 40 "$build/fuzz-$name.log" >&2
    echo "$fuzzer: FAILED (inputs in $artifacts)" >&2
    failed=$((failed + 1))
  else
    grep -E "^Done [0-9]+ runs" "$build/fuzz-$name.log" || true
  fi
done
passed=$((${#fuzzers[@]} - failed))
echo "fuzzers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
