// Writes the practice kit's kit.json to standard output: the three parties'
// mnemonics (made by ethers from the public seed text, party order 1, 2, 3)
// and the names of the kit's files.
// Usage: node make_kit_json.mjs SEED_TEXT   (after npm ci in signing/tests/evm_vectors)
import { practiceMnemonic } from "../../signing/tests/evm_vectors/practice_kit.mjs";

const [seed] = process.argv.slice(2);
if (!seed) {
  console.error("usage: node make_kit_json.mjs SEED_TEXT");
  process.exit(2);
}
const kit = {
  mnemonics: [1, 2, 3].map((n) => practiceMnemonic(seed, n)),
  walletFile: "practice-wallet.csv",
  batchFile: "practice-unsigned.jsonl",
  expectedKeyFile: "practice-expected-keys.csv",
};
process.stdout.write(JSON.stringify(kit, null, 2) + "\n");
