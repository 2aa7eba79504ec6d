#!/usr/bin/env bash
# Builds the wizard pages into OUT_DIR through the pages' own build script in
# wizard/package.json (a type check, since Vite only strips types, then a Vite
# bundle into the emptied folder), after `npm ci` when the npm packages are
# missing or stale. The CMake target wizard_dist and scripts/test-wizard.sh
# both build the pages through here.
# Usage: scripts/build-wizard.sh OUT_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
(($# == 1)) || usage_error
out=$(realpath -m -s -- "$1")
need_tools node npm
npm_ci_if_stale "$REPO_ROOT/wizard"
cd "$REPO_ROOT/wizard"
npm run --silent build -- --outDir "$out" --emptyOutDir --logLevel warn
