#!/usr/bin/env bash
# The wizard pages: the Vitest suite (jsdom), the production build, and the page tests
# in headless Chromium against that build. Every step is bounded in time; a step that
# overruns is killed with its process group.
# Usage: scripts/test-wizard.sh BUILD_DIR
#   BUILD_DIR configured by CMake with the app on: the build's own wizard_dist target is
#   built and tested; otherwise the pages are built into BUILD_DIR/wizard/dist.
set -euo pipefail
build_dir=${1:?usage: $0 BUILD_DIR}
cd "$(dirname "$0")/.."
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
wizard=$PWD/wizard
cd "$wizard"

step() {
  local limit=$1
  shift
  echo "-- $*"
  timeout --kill-after=15 "$limit" "$@"
}

if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  step 900 npm ci --no-audit --no-fund
fi

step 600 node node_modules/vitest/vitest.mjs run

if grep -q '^KESTRUNE_WIZARD_DIST_DIR:' "$build_dir/CMakeCache.txt" 2>/dev/null; then
  step 600 cmake --build "$build_dir" --target wizard_dist
  dist=$(sed -n 's/^KESTRUNE_WIZARD_DIST_DIR:INTERNAL=//p' "$build_dir/CMakeCache.txt")
else
  dist=$build_dir/wizard/dist
  step 300 node node_modules/typescript/bin/tsc --noEmit -p .
  step 300 node node_modules/vite/bin/vite.js build --outDir "$dist" --emptyOutDir --logLevel warn
fi

# Screenshots land beside the build (never in the repository) for a person to look at.
WIZARD_DIST=$dist WIZARD_SCREENSHOTS=$build_dir/wizard/screenshots \
  step 600 node --test tests/browser/
echo "-- wizard suites passed (screenshots in $build_dir/wizard/screenshots)"
