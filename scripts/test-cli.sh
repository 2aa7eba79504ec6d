#!/usr/bin/env bash
# The terminal tool's cases (shell/cli/tests/cli_cases.py): offline ones in a
# network namespace with loopback only, the online refusal in one whose only
# route is a default route over a dummy interface (nothing is sent).
# Usage: scripts/test-cli.sh BUILD_DIR   (after building BUILD_DIR)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
need_tools python3 unshare ip
cli=$BUILD_DIR/shell/cli/kestrune-recovery-cli
need_built "$cli"
cases=$REPO_ROOT/shell/cli/tests/cli_cases.py
fixtures=$REPO_ROOT/core/testdata/fixtures
# The cases' fresh folders go to a scratch folder of this run, removed after,
# rather than piling up in the machine's /tmp.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-cli-cases.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

status=0
echo "== terminal tool, offline"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec python3 "$@"' _ "$cases" "$cli" "$fixtures" offline || status=1
echo "== terminal tool, with a default route"
# A kernel without the dummy driver gets a pair of virtual ends, both inside
# the namespace.
timeout --kill-after=10 120 unshare "${UNSHARE_USER[@]}" --net --fork -- sh -c '
  ip link set lo up &&
  { ip link add d0 type dummy 2>/dev/null || ip link add d0 type veth peer name d1; } &&
  ip link set d0 up && ip addr add 10.99.0.1/24 dev d0 && ip route add default dev d0 &&
  exec python3 "$@"' _ "$cases" "$cli" "$fixtures" online || status=1
exit "$status"
