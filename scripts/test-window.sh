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
tests=$root/shell/tests/window
app=$build/shell/kestrune-recovery-automation
drag_source=$build/shell/kestrune_drag_source
for f in "$app" "$drag_source"; do
  [[ -x $f ]] || { echo "missing $f: build $build first" >&2; exit 1; }
done

# The WebDriver client comes from npm, before the network goes away.
(cd "$tests" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# Namespaces need privileges: root, or an unprivileged user namespace.
userns=()
[[ $(id -u) -eq 0 ]] || userns=(--map-root-user)
exec timeout --kill-after=10 300 \
  unshare "${userns[@]}" --net --mount --pid --fork --mount-proc --kill-child -- \
  "$tests/in_namespace.sh" "$app" "$drag_source" "$build/window-test"
