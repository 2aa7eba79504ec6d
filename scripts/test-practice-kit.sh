#!/usr/bin/env bash
# The practice kit (packaging/practice/) checked end to end: its files are
# what scripts/make-practice-kit.sh makes (made again into a scratch folder
# and compared byte for byte) and nothing else; the terminal tool recovers
# the kit's wallet from the kit's three mnemonics into the kit's expected key
# file byte for byte, saved plain or encrypted; it signs the kit's batch
# without a refusal with the keys from each source a drill uses (the expected
# key file, the same encrypted, the mnemonics), the same bytes each time;
# and the signed lines verify with the outside libraries
# (scripts/check-practice-batch.sh), which must also catch a signed batch
# that has been tampered with. The tool runs in a network namespace with
# loopback only, so its offline check passes without --allow-online.
# Usage: scripts/test-practice-kit.sh BUILD_DIR   (after building BUILD_DIR)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
need_tools node unshare ip cmp python3
cli=$BUILD_DIR/shell/cli/kestrune-recovery-cli
need_built "$cli" "$BUILD_DIR/core/bench/kestrune_make_practice_wallet"
kit=$REPO_ROOT/packaging/practice
practice=$REPO_ROOT/scripts/practice

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Runs COMMAND in a network namespace of its own with loopback only.
offline() {
  unshare "${UNSHARE_USER[@]}" --net --fork -- sh -c 'ip link set lo up && exec "$@"' _ "$@"
}

echo "== the kit's files are what the generator makes"
made=(kit.json practice-wallet.csv practice-expected-keys.csv practice-unsigned.jsonl)
# Every file of the folder is installed: it must hold the kit and nothing else.
listed=$(cd "$kit" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
wanted=$(printf '%s\n' README.txt "${made[@]}" | LC_ALL=C sort | tr '\n' ' ')
[[ $listed == "$wanted" ]] || fail "packaging/practice holds: $listed (wanted: $wanted)"
"$REPO_ROOT/scripts/make-practice-kit.sh" "$BUILD_DIR" "$work/remade" >/dev/null
for file in "${made[@]}"; do
  cmp "$kit/$file" "$work/remade/$file" || fail "$file is not what the generator makes"
done
node -e '
  const kit = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const names = [kit.walletFile, kit.batchFile, kit.expectedKeyFile];
  if (names.join() !== "practice-wallet.csv,practice-unsigned.jsonl,practice-expected-keys.csv")
    throw new Error("kit.json names other files: " + names.join());
  if (new Set(kit.mnemonics).size !== 3 || !kit.mnemonics.every((m) => m.split(" ").length === 24))
    throw new Error("kit.json does not hold three distinct 24-word mnemonics");
' "$kit/kit.json"
echo "the ${#made[@]} made files equal a fresh run of the generator: ok"

echo "== the terminal tool recovers the kit's wallet from its mnemonics"
(umask 077 && node "$practice/shares_of_kit.mjs" "$kit/kit.json" >"$work/shares.txt")
printf 'practice passphrase 1\n' >"$work/passphrase.txt"
offline "$cli" recover --shares "$work/shares.txt" "$kit/practice-wallet.csv" \
  "$work/recovered.csv" >/dev/null
cmp "$work/recovered.csv" "$kit/practice-expected-keys.csv" ||
  fail "the recovered key file differs from practice-expected-keys.csv"
offline "$cli" recover --encrypt --passphrase-file "$work/passphrase.txt" \
  --shares "$work/shares.txt" "$kit/practice-wallet.csv" "$work/recovered.csv.age" >/dev/null
offline "$cli" decrypt --passphrase-file "$work/passphrase.txt" "$work/recovered.csv.age" \
  "$work/decrypted.csv" >/dev/null
cmp "$work/decrypted.csv" "$kit/practice-expected-keys.csv" ||
  fail "the encrypted key file, decrypted, differs from practice-expected-keys.csv"
echo "recovered plain and encrypted: both equal practice-expected-keys.csv: ok"

echo "== the tool signs the kit's batch without a refusal, from each key source"
lines=$(grep -c . "$kit/practice-unsigned.jsonl")
# name | the key source's arguments before the batch
sources=(
  "expected key file|--keys $kit/practice-expected-keys.csv"
  "encrypted key file|--keys $work/recovered.csv.age --passphrase-file $work/passphrase.txt"
  "mnemonics and wallet|--shares $work/shares.txt $kit/practice-wallet.csv"
)
for entry in "${sources[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  out=$work/signed-${name// /-}.jsonl
  offline "$cli" sign "${args[@]}" --yes "$kit/practice-unsigned.jsonl" "$out" \
    >"$work/review.txt" 2>&1 || fail "$name: sign refused: $(grep -m1 拒绝 "$work/review.txt")"
  grep -qx "签名成功，共 $lines 笔交易" "$work/review.txt" || fail "$name: not every line signed"
  cmp "$out" "$work/signed-expected-key-file.jsonl" || fail "$name: another signed batch"
done
echo "signed $lines lines from each of ${#sources[@]} key sources, the same bytes: ok"

echo "== the signed lines verify with the outside libraries"
signed=$work/signed-expected-key-file.jsonl
"$REPO_ROOT/scripts/check-practice-batch.sh" "$signed" "$kit/practice-unsigned.jsonl"

echo "== the outside check catches a signed batch that does not verify"
# name | the line it names | a Python statement on `lines` (the parsed signed lines)
tamperings=(
  "EVM line signed for another chain|1|lines[0]['signed'] = lines[1]['signed']"
  "Bitcoin inputs left unsigned|3|lines[2]['psbt'] = unsigned[2]['psbt']; del lines[2]['tx'], lines[2]['txid']"
  "Tron signature's s changed|4|s = lines[3]['tx']['signature'][0]; lines[3]['tx']['signature'][0] = s[:70] + ('1' if s[70] == '0' else '0') + s[71:]"
  "Solana signature byte flipped|5|t = bytearray(base64.b64decode(lines[4]['transaction'])); t[9] ^= 1; lines[4]['transaction'] = base64.b64encode(t).decode()"
)
for entry in "${tamperings[@]}"; do
  IFS='|' read -r name line statement <<<"$entry"
  python3 - "$signed" "$kit/practice-unsigned.jsonl" "$work/tampered.jsonl" "$statement" <<'PY'
import base64, json, sys
read = lambda f: [json.loads(l) for l in open(f, encoding="utf-8") if l.strip()]
lines, unsigned = read(sys.argv[1]), read(sys.argv[2])
exec(sys.argv[4])
with open(sys.argv[3], "w", encoding="utf-8") as out:
    out.writelines(json.dumps(l, ensure_ascii=False, separators=(",", ":")) + "\n" for l in lines)
PY
  if "$REPO_ROOT/scripts/check-practice-batch.sh" "$work/tampered.jsonl" \
    "$kit/practice-unsigned.jsonl" 2>"$work/check.txt"; then
    fail "$name: the outside check passed"
  fi
  grep -q "^FAIL: line $line " "$work/check.txt" || fail "$name: $(cat "$work/check.txt")"
  echo "  $name: $(cat "$work/check.txt")"
done
echo "${#tamperings[@]} tampered batches, each refused by the outside check naming its line: ok"
