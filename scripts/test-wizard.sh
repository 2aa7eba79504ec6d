#!/usr/bin/env bash
# The wizard pages: the Vitest suite (jsdom), the production build, and the page tests
# in headless Chromium against that build. Every step is bounded in time; a step that
# overruns is killed with its process group.
# Usage: scripts/test-wizard.sh BUILD_DIR
#   BUILD_DIR configured by CMake with the app on: the build's own wizard_dist target is
#   built and tested; otherwise the pages are built into BUILD_DIR/wizard/dist.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
need_tools node npm
mkdir -p "$BUILD_DIR"
wizard=$REPO_ROOT/wizard
cd "$wizard"

npm_ci_if_stale "$wizard"

step 600 node node_modules/vitest/vitest.mjs run

dist=$(cache_value KESTRUNE_WIZARD_DIST_DIR)
if [[ -n $dist ]]; then
  step 600 cmake --build "$BUILD_DIR" --target wizard_dist
else
  dist=$BUILD_DIR/wizard/dist
  step 600 "$REPO_ROOT/scripts/build-wizard.sh" "$dist"
fi

# Screenshots land beside the build (never in the repository) for a person to look at.
WIZARD_DIST=$dist WIZARD_SCREENSHOTS=$BUILD_DIR/wizard/screenshots \
  step 600 node --test tests/browser/
echo "-- wizard suites passed (screenshots in $BUILD_DIR/wizard/screenshots)"
