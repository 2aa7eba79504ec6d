#!/usr/bin/env bash
# Builds everything and runs every test suite. Installs what it needs first.
# Usage: scripts/test.sh   (builds in build/ci, build/asan and build/tsan)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT"

scripts/install-deps.sh test

jobs=$(nproc)
echo "== Layers: every include points down (graph by folder)"
python3 scripts/include-graph.py

echo "== Build (warnings are errors)"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build/ci -j "$jobs"

echo "== Lint: clang-format, shellcheck, ESLint and Prettier, clang-tidy"
scripts/lint.sh build/ci

# A run that finds no test fails (--no-tests=error), as a missing suite does.
echo "== Core and shell unit tests"
ctest --test-dir build/ci --output-on-failure --no-tests=error -j "$jobs" --timeout 600

echo "== Core and common library tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_sanitized build/asan
cmake --build build/asan -j "$jobs" --target core_tests common_tests
(
  export_sanitizer_options abort_on_error=1
  ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$jobs" --timeout 1200 -L 'core|common'
)

echo "== Recovery runner on a pool of threads under ThreadSanitizer"
configure_thread_sanitized build/tsan
cmake --build build/tsan -j "$jobs" --target runner_tests
# The large wallet's row is left out: under the sanitizer it takes minutes.
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure --no-tests=error \
  -j "$jobs" --timeout 1200 -L runner -E LargeBenchWallet

# Further suites (pages, real window, fuzzing) each have a script of their own.
for suite in test-wizard test-window test-e2e test-cli test-hygiene fuzz-short test-package; do
  # A suite that cannot run fails the run rather than being skipped.
  [[ -x scripts/$suite.sh ]] || { echo "FAIL: scripts/$suite.sh is missing or not executable" >&2; exit 1; }
  echo "== $suite"
  "scripts/$suite.sh" "$REPO_ROOT/build/ci"
done
# The live image: built with live-build, then booted under QEMU (root or sudo).
echo "== live image"
scripts/image.sh "$REPO_ROOT/build/image"
scripts/test-image.sh "$REPO_ROOT/build/image"
echo "== All test suites passed"
