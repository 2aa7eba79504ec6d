#!/usr/bin/env bash
# Window test: starts the automation build of the application under a
# virtual X server and drives it through WebDriver: title and size, commands
# from the page, refusal of other pages, file drops, the link opener and the
# file dialogs. Runs offline in its own network, mount and process
# namespaces, so nothing it starts outlives it, and within a time limit.
# Usage: scripts/test-window.sh BUILD_DIR   (after building BUILD_DIR)
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
harness=$root/shell/tests/harness

# The WebDriver client comes from npm, before the network goes away.
(cd "$harness" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

exec "$harness/in_namespace.sh" 300 "$build" "$root/shell/tests/window/in_namespace.sh" "$build/window-test"
