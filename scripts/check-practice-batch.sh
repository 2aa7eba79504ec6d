#!/usr/bin/env bash
# Checks a drill's signed batch with libraries that have nothing to do with
# our code (ethers, @scure/btc-signer, tronweb, @solana/web3.js): every line
# of the practice kit's unsigned batch, signed, verifies
# (scripts/practice/check_signed_batch.mjs). The npm packages are installed
# first, while the network is there; the check itself runs in a network
# namespace with loopback only. Prints one line and exits 0 when every line
# verifies; else names the first line that does not and exits 1.
# Usage: scripts/check-practice-batch.sh SIGNED.jsonl [UNSIGNED.jsonl]
#   (UNSIGNED: the kit's packaging/practice/practice-unsigned.jsonl)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[[ $# -ge 1 && $# -le 2 ]] || usage_error
need_tools node unshare ip
signed=$(realpath -- "$1")
unsigned=$(realpath -- "${2:-$REPO_ROOT/packaging/practice/practice-unsigned.jsonl}")
for family in evm btc tron solana; do
  npm_ci_if_stale "$REPO_ROOT/signing/tests/${family}_vectors" --loglevel=error >/dev/null
done
unshare "${UNSHARE_USER[@]}" --net --fork -- sh -c 'ip link set lo up && exec "$@"' _ \
  node "$REPO_ROOT/scripts/practice/check_signed_batch.mjs" "$unsigned" "$signed"
