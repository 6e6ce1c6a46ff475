#!/usr/bin/env bash
# Builds the client and runs it against the project's demo site on loopback.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh client
source scripts/demo-site.sh
build/release/velvetden
