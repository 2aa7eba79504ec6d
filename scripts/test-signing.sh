#!/usr/bin/env bash
# The signing layer checked with a library that has nothing to do with our
# code: ethers makes fresh keys and unsigned EVM transactions of every form,
# the batch driver signs them, and ethers reads each signed line back
# (signing/tests/evm_vectors/check_batch.mjs); then ganache's in-process
# chain takes the signed transactions and the balances move
# (ledger_check.mjs); and web3.js makes Solana messages, the driver signs
# them and web3.js verifies the signatures (solana_vectors/check_batch.mjs),
# then litesvm's in-process runtime executes a signed transfer
# (solana_vectors/ledger_check.mjs); @scure/btc-signer makes PSBTs,
# the driver signs them and the library verifies the signatures under
# BIP 143 and extracts the transactions (btc_vectors/check_batch.mjs); and
# tronweb makes Tron transactions offline, the driver signs them and tronweb
# recovers each owner and checks each txID (tron_vectors/check_batch.mjs).
# Run in a network namespace
# with loopback only; the npm packages are installed first, while the
# network is there.
# Usage: scripts/test-signing.sh BUILD_DIR   (after building BUILD_DIR)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
need_tools node unshare ip
driver=$BUILD_DIR/signing/signing_batch_driver
need_built "$driver"
vectors=$REPO_ROOT/signing/tests/evm_vectors
solana=$REPO_ROOT/signing/tests/solana_vectors
bitcoin=$REPO_ROOT/signing/tests/btc_vectors
npm_ci_if_stale "$vectors"
npm_ci_if_stale "$solana"
npm_ci_if_stale "$bitcoin"
tron=$REPO_ROOT/signing/tests/tron_vectors
npm_ci_if_stale "$tron"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== EVM batch, checked with ethers"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec node "$@"' _ "$vectors/check_batch.mjs" "$driver" "$work" 60
echo "== EVM batch on a local chain (ganache, in process)"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec node "$@"' _ "$vectors/ledger_check.mjs" "$driver" "$work"
echo "== Solana batch, checked with web3.js"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec node "$@"' _ "$solana/check_batch.mjs" "$driver" "$work"
echo "== Solana batch in a runtime (litesvm, in process)"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec node "$@"' _ "$solana/ledger_check.mjs" "$driver" "$work"
echo "== Bitcoin batch, checked with @scure/btc-signer"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec node "$@"' _ "$bitcoin/check_batch.mjs" "$driver" "$work"
echo "== Tron batch, checked with tronweb"
timeout --kill-after=10 300 unshare "${UNSHARE_USER[@]}" --net --fork -- \
  sh -c 'ip link set lo up && exec node "$@"' _ "$tron/check_batch.mjs" "$driver" "$work"
