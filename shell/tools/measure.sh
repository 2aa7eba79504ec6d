#!/usr/bin/env bash
# Prints the shell's figures (sizes, start to first paint, memory) for a
# build, measured under a virtual X server with the network off.
# Usage: shell/tools/measure.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"
take_build_dir "${1:-}"
prepare_window_suite
exec "$HARNESS/in_namespace.sh" 600 "$BUILD_DIR" "$REPO_ROOT/shell/tools/measure_inside.sh"
