#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the test suite, the threaded engines again under
# ThreadSanitizer, and each libFuzzer target for a fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
./scripts/build.sh

echo "== tests"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

echo "== threaded engines under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DQUILLMATE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan --parallel "$jobs" --target threaded_tests
if [ -n "$(ctest --test-dir build-tsan -N -L threaded | grep -E '^ +Test +#')" ]; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L threaded --timeout 900
fi

echo "== fuzz targets"
cmake -S . -B build-fuzz -G Ninja -DQUILLMATE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzzers
runs=${QUILLMATE_FUZZ_RUNS:-20000}
for fuzzer in build-fuzz/fuzz-bin/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$(find tests -type d -path "*/fuzz-corpus/$name" | head -n 1)
  work=$(mktemp -d)
  [ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name ($runs runs)"
  "$fuzzer" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 "$work" 2>"$work.log" || { tail -n 60 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "== all tests passed"
