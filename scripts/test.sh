#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the test suite, the threaded engines again under
# ThreadSanitizer, and each libFuzzer target for a fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
source scripts/cmake-args.sh

# Each stage says how long it took when it ends. A failing stage does not stop the later ones; the script fails
# at the end, naming them.
failed=()
stage_name=""
stage_start=$SECONDS
stage() {
  [ -n "$stage_name" ] && echo "-- $stage_name took $((SECONDS - stage_start)) s"
  stage_name="$1"
  stage_start=$SECONDS
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}

stage "build"
./scripts/build.sh

stage "tests"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600 || failed+=("tests")

stage "threaded engines under ThreadSanitizer"
cmake -S . -B build-tsan "${KV_CMAKE_ARGS[@]}" -DQUILLMATE_TSAN=ON >/dev/null
cmake --build build-tsan --parallel "$jobs" --target threaded_tests
if [ -n "$(ctest --test-dir build-tsan -N -L threaded | grep -E '^ +Test +#')" ]; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L threaded --timeout 900 ||
    failed+=("ThreadSanitizer")
fi

stage "fuzz targets"
cmake -S . -B build-fuzz "${KV_CMAKE_ARGS[@]}" -DQUILLMATE_FUZZ=ON -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzzers
runs=${QUILLMATE_FUZZ_RUNS:-20000}
for fuzzer in build-fuzz/fuzz-bin/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$(find tests -type d -path "*/fuzz-corpus/$name" | head -n 1)
  dict=$(find tests -type f -path "*/fuzz-corpus/$name.dict" | head -n 1)
  work=$(mktemp -d)
  [ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name ($runs runs)"
  "$fuzzer" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 ${dict:+-dict="$dict"} "$work" 2>"$work.log" ||
    { tail -n 60 "$work.log"; failed+=("fuzz $name"); }
  rm -rf "$work" "$work.log"
done
stage ""
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed after $SECONDS s: ${failed[*]}"
  exit 1
fi
echo "== all tests passed in $SECONDS s"
