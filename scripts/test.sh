#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), the threaded engines again under ThreadSanitizer, and each libFuzzer
# target for a fixed number of runs. The plain build that scripts/run.sh starts (build/) is not needed here.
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

# Configures and builds one folder; a failure is the stage's and the tests of that folder are skipped.
build() {
  local dir=$1 target=$2
  shift 2
  if cmake -S . -B "$dir" "${KV_CMAKE_ARGS[@]}" "$@" >/dev/null &&
    cmake --build "$dir" --parallel "$jobs" --target "$target"; then
    return 0
  fi
  failed+=("build of $dir")
  return 1
}

stage "dependencies"
./scripts/install-deps.sh

# The suite's own build: every test, the program they start and the tools, with the sanitizers. Leak reports of
# the system libraries named in tests/support/lsan.supp are left out; undefined behaviour fails the test.
stage "build under AddressSanitizer + UndefinedBehaviorSanitizer"
asan_built=true
build build-asan all -DQUILLMATE_ASAN=ON || asan_built=false

stage "tests under AddressSanitizer + UndefinedBehaviorSanitizer"
if $asan_built; then
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900 || failed+=("tests")
fi

stage "threaded engines under ThreadSanitizer"
if build build-tsan threaded_tests -DQUILLMATE_TSAN=ON &&
  [ -n "$(ctest --test-dir build-tsan -N -L threaded | grep -E '^ +Test +#')" ]; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L threaded --timeout 900 ||
    failed+=("ThreadSanitizer")
fi

stage "fuzz targets"
if build build-fuzz fuzzers -DQUILLMATE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++; then
  runs=${QUILLMATE_FUZZ_RUNS:-20000}
  # Each target for a fixed number of runs from a fixed seed, as many targets at a time as there are processors.
  fuzz_log=$(mktemp -d)
  fuzz_one() {
    local fuzzer=$1 name corpus dict work
    name=$(basename "$fuzzer")
    corpus=$(find tests -type d -path "*/fuzz-corpus/$name" | head -n 1)
    dict=$(find tests -type f -path "*/fuzz-corpus/$name.dict" | head -n 1)
    work=$(mktemp -d)
    [ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
    if "$fuzzer" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 ${dict:+-dict="$dict"} "$work" \
      2>"$fuzz_log/$name.log"; then
      echo "-- $name ($runs runs) passed"
    else
      echo "-- $name ($runs runs) FAILED"
      tail -n 60 "$fuzz_log/$name.log"
      touch "$fuzz_log/$name.failed"
    fi
    rm -rf "$work"
  }
  export -f fuzz_one
  export runs fuzz_log
  find build-fuzz/fuzz-bin -maxdepth 1 -type f -executable | sort |
    xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {}
  for marker in "$fuzz_log"/*.failed; do
    if [ -e "$marker" ]; then failed+=("fuzz $(basename "$marker" .failed)"); fi
  done
  rm -rf "$fuzz_log"
fi
stage ""
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed after $SECONDS s: ${failed[*]}"
  exit 1
fi
echo "== all tests passed in $SECONDS s"
