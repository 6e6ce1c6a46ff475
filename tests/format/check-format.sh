#!/usr/bin/env bash
# The formatting check: every C++ source of the project as .clang-format writes it.
#   tests/format/check-format.sh [TOP]
# Prints the files that differ, with the first lines clang-format would change, and fails.
set -euo pipefail
top=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$top"
command -v clang-format >/dev/null || { echo "check-format: clang-format not found" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
                     find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
differ=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
    differ=$((differ + 1))
    echo "not formatted: $file"
    diff <(clang-format "$file") "$file" | head -n 8 | sed 's/^/    /'
  fi
done
if [ "$differ" -gt 0 ]; then
  echo "$differ of ${#files[@]} files differ from .clang-format; run: clang-format -i FILE" >&2
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
