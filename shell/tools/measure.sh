#!/usr/bin/env bash
# Prints the shell's figures (sizes, start to first paint, memory) for a
# build, measured under a virtual X server with the network off.
# Usage: shell/tools/measure.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
(cd "$root/shell/tests/window" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
userns=()
[[ $(id -u) -eq 0 ]] || userns=(--map-root-user)
exec timeout --kill-after=10 600 unshare "${userns[@]}" --net --mount --pid --fork --mount-proc \
  --kill-child -- bash -c '
    set -euo pipefail
    ip link set lo up
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    export HOME=$(mktemp -d) XDG_RUNTIME_DIR=$(mktemp -d) NO_AT_BRIDGE=1
    exec 3>/tmp/display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    for _ in $(seq 50); do [[ -s /tmp/display ]] && break; sleep 0.1; done
    export DISPLAY=":$(cat /tmp/display)"
    dbus-run-session -- node "$0" "$@"
  ' "$root/shell/tools/measure.mjs" "$build/shell/kestrune-recovery" \
  "$build/shell/kestrune-recovery-automation" "$build/core/libkestrune_core.so" \
  "$root/shell/tests/window"
