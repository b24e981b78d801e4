#!/usr/bin/env bash
# Installs what is missing, builds, and starts KvQuillmate from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
cd build/bin
exec ./KvQuillmate "$@"
