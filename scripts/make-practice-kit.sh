#!/usr/bin/env bash
# Makes the practice kit (packaging/practice/) again, byte for byte: the three
# parties' mnemonics from the public seed text "kestrune practice kit 1"
# (ethers, BIP39 of SHA-256), the wallet data file over every chain tag for
# them (kestrune_make_practice_wallet, three records a tag), the recovered-key
# file the terminal tool's `recover` saves for it, and the unsigned batch
# (ethers, @scure/btc-signer, tronweb and @solana/web3.js, fixed values
# only). Everything after the npm packages' installation runs in a network
# namespace with loopback only. README.txt is written by hand and left alone.
# Usage: scripts/make-practice-kit.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: packaging/practice)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
need_tools node unshare ip
maker=$BUILD_DIR/core/bench/kestrune_make_practice_wallet
cli=$BUILD_DIR/shell/cli/kestrune-recovery-cli
need_built "$maker" "$cli"
for family in evm btc tron solana; do
  npm_ci_if_stale "$REPO_ROOT/signing/tests/${family}_vectors" --loglevel=error >/dev/null
done
out=$(realpath -m -- "${2:-$REPO_ROOT/packaging/practice}")
seed="kestrune practice kit 1"
records_per_tag=3
practice=$REPO_ROOT/scripts/practice

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs COMMAND in a network namespace of its own with loopback only.
offline() {
  unshare "${UNSHARE_USER[@]}" --net --fork -- sh -c 'ip link set lo up && exec "$@"' _ "$@"
}

offline node "$practice/make_kit_json.mjs" "$seed" >"$work/kit.json"
(umask 077 && node "$practice/shares_of_kit.mjs" "$work/kit.json" >"$work/shares.txt")
offline "$maker" "$work/shares.txt" "$records_per_tag" >"$work/practice-wallet.csv"
offline "$cli" recover --shares "$work/shares.txt" "$work/practice-wallet.csv" \
  "$work/practice-expected-keys.csv" >/dev/null
offline node "$practice/make_batch.mjs" "$work/practice-wallet.csv" >"$work/practice-unsigned.jsonl"

mkdir -p "$out"
for file in kit.json practice-wallet.csv practice-expected-keys.csv practice-unsigned.jsonl; do
  chmod 0644 "$work/$file"
  mv -f "$work/$file" "$out/$file"
done
echo "practice kit made in $out"
