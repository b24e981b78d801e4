#!/usr/bin/env bash
# Installs what is missing, then configures and builds the program, its libraries and its program folder under
# build/bin (tests and benchmarks are built by scripts/test.sh, or by `cmake --build build`).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
source scripts/cmake-args.sh
cmake -S . -B build "${KV_CMAKE_ARGS[@]}" >/dev/null
cmake --build build --parallel "$(nproc)" --target KvQuillmate
