#!/usr/bin/env bash
# Window test: starts the automation build of the application under a
# virtual X server and drives it through WebDriver: title and size, commands
# from the page, refusal of other pages, file drops, the link opener and the
# file dialogs. Runs offline in its own network, mount and process
# namespaces, so nothing it starts outlives it, and within a time limit.
# Usage: scripts/test-window.sh BUILD_DIR   (after building BUILD_DIR)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
prepare_window_suite

exec "$HARNESS/in_namespace.sh" 300 "$BUILD_DIR" "$REPO_ROOT/shell/tests/window/in_namespace.sh" \
  "$BUILD_DIR/window-test"
