#!/usr/bin/env bash
# Installs what is missing, then configures and builds the program folder under build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
source scripts/cmake-args.sh
cmake -S . -B build "${KV_CMAKE_ARGS[@]}" >/dev/null
cmake --build build --parallel "$(nproc)"
