#!/usr/bin/env bash
# Builds everything and runs every test suite. Installs what it needs first.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh test

jobs=$(nproc)
echo "== Build (warnings are errors)"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_WERROR=ON
cmake --build build/ci -j "$jobs"

echo "== Core and shell unit tests"
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 600

echo "== Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_WERROR=ON \
  -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BUILD_APP=OFF -DKESTRUNE_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs" --target core_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 1200 -L core

# Further suites (pages, real window, fuzzing) each have a script of their own.
for suite in test-wizard test-window test-e2e test-cli test-hygiene fuzz-short test-package; do
  # A suite that cannot run fails the run rather than being skipped.
  [[ -x scripts/$suite.sh ]] || { echo "FAIL: scripts/$suite.sh is missing or not executable" >&2; exit 1; }
  echo "== $suite"
  "scripts/$suite.sh" "$root/build/ci"
done
echo "== All test suites passed"
