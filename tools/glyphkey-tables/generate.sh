#!/usr/bin/env bash
# Regenerates imecode/WbRootCode.txt and imecode/KvPinyinTables.cpp from the Debian packages they come from.
set -euo pipefail
cd "$(dirname "$0")"
./install-sources.sh
python3 generate.py "$@"
