#!/usr/bin/env bash
# Prints the shell's figures (sizes, start to first paint, memory) for a
# build, measured under a virtual X server with the network off.
# Usage: shell/tools/measure.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
harness=$root/shell/tests/harness
(cd "$harness" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
exec "$harness/in_namespace.sh" 600 "$build" "$root/shell/tools/measure_inside.sh"
