#!/usr/bin/env bash
# End-to-end test of the application as a user meets it: the whole recovery
# of a known wallet through the real window and its file dialogs (under
# strace, with fresh user folders: prints the network connections and the
# stray files left behind), wrong wallet data files, dropped files, a closed
# save dialog, typing mistakes caught on the mnemonic steps, strange inputs
# (saving, drops, the open dialog, the web view), the window kept alive
# (overlay, turning spinner, the count of records done rising, "取消" and a
# close during the run) while a 100,000-record wallet is recovered, "取消"
# while one call on the whole text answers for a failed last chunk, the
# encrypted save opened by the age command, signing in the window (the
# drill by keyboard, the watch-only export, batches signed from the mnemonics
# and from an age key file and checked by outside libraries, refusals with
# nothing saved), step 4's runs refused where the
# way out is no default route, and the start page while online. Every part
# runs in its own network namespace (loopback only, or for the parts about
# routes a dummy or virtual interface) and its own mount and process
# namespaces, so nothing outlives it, within a time limit.
# Screenshots of every page go to BUILD_DIR/e2e-test/.
# Usage: scripts/test-e2e.sh BUILD_DIR   (after building BUILD_DIR)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
prepare_window_suite
need_tools strace convert age script taskset
build=$BUILD_DIR harness=$HARNESS
parts=$REPO_ROOT/shell/tests/e2e/in_namespace.sh
fixtures=$REPO_ROOT/core/testdata/fixtures
shots=$build/e2e-test
rm -rf "$shots"

status=0
echo "== offline: recovery, network connections, stray files, step 4, mnemonic mistakes, strange inputs"
"$harness/in_namespace.sh" 600 "$build" "$parts" offline "$fixtures" "$shots" || status=1

echo "== offline: a 100,000-record wallet, the window alive while it recovers"
"$harness/in_namespace.sh" 600 "$build" "$parts" liveness "$fixtures" "$shots" || status=1

echo "== offline: a failed last chunk, \"取消\" during the one call on the whole text"
"$harness/in_namespace.sh" 300 "$build" "$parts" fallback "$fixtures" || status=1

# The signed batches are checked by the signing tests' outside libraries.
for family in evm btc tron solana; do
  npm_ci_if_stale "$REPO_ROOT/signing/tests/${family}_vectors" --loglevel=error >/dev/null
done
echo "== offline: signing in the window, the drill, the watch-only export, refusals"
"$harness/in_namespace.sh" 300 "$build" "$parts" signing "$shots" || status=1

echo "== ways out without a default route: step 4's runs refused by the shell"
"$harness/in_namespace.sh" 300 "$build" "$parts" routes "$fixtures" "$shots" || status=1

# Online: in a namespace of its own whose default route goes over a dummy
# interface (the window only reads the system's network state), never on
# the machine's network, where another run could hold the test's loopback
# ports.
echo "== online: the start page"
"$harness/in_namespace.sh" 60 "$build" "$parts" online "$shots" || status=1

echo "screenshots: $shots"
exit "$status"
