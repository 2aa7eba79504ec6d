#!/usr/bin/env bash
# The terminal tool's cases (shell/cli/tests/cli_cases.py): offline ones in a
# network namespace with loopback only, then the offline rule's table: one
# namespace per way of reaching off the machine, and loopback only.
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
# Cases that run the tool as an unprivileged user reach their folders through it.
chmod 0711 "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

status=0
echo "== terminal tool, offline"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec python3 "$@"' _ "$cases" "$cli" "$fixtures" offline || status=1
# The offline rule: each row's routes in a namespace of their own, on a pair of
# virtual ends both inside it (nothing is sent): ROUTES|PHASE|LABEL, the
# phase "online" (refused) or "loopback" (runs). The tool asks the kernel's
# lookup, so routes in other tables and halves of the address space count as
# well as a default route; blackhole routes reach nothing.
routes_table=(
  "ip route add default dev d0|online|a default route"
  "ip route add 0.0.0.0/1 dev d0 && ip route add 128.0.0.0/1 dev d0|online|routes 0.0.0.0/1 and 128.0.0.0/1"
  "ip -6 route add ::/1 dev d0 && ip -6 route add 8000::/1 dev d0|online|routes ::/1 and 8000::/1"
  "ip route add default dev d0 table 100 && ip rule add lookup 100|online|a default route in table 100 with a rule"
  "ip link del d0|loopback|loopback only"
  "ip route add blackhole default && ip -6 route add blackhole default|loopback|blackhole default routes only"
)
for row in "${routes_table[@]}"; do
  IFS='|' read -r routes phase label <<<"$row"
  echo "== terminal tool, $label"
  timeout --kill-after=10 120 unshare "${UNSHARE_USER[@]}" --net --fork -- sh -c "
    ip link set lo up &&
    ip link add d0 type veth peer name d1 && ip link set d0 up && ip link set d1 up &&
    ip addr add 10.99.0.1/24 dev d0 && $routes &&
    exec python3 \"\$@\"" _ "$cases" "$cli" "$fixtures" "$phase" "$label" || status=1
done
exit "$status"
