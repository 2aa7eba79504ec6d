// Writes the practice kit's unsigned batch for its wallet data file to
// standard output, one JSON line each: EVM, Bitcoin, Tron and Solana lines,
// each made by that family's library in its vector folder
// (signing/tests/*_vectors/practice_kit.mjs). Nothing is random and nothing
// reaches the network: the same wallet gives the same bytes.
// Usage: node make_batch.mjs WALLET.csv   (after npm ci in the four vector folders)
import { evmLines } from "../../signing/tests/evm_vectors/practice_kit.mjs";
import { bitcoinLines } from "../../signing/tests/btc_vectors/practice_kit.mjs";
import { tronLines } from "../../signing/tests/tron_vectors/practice_kit.mjs";
import { solanaLines } from "../../signing/tests/solana_vectors/practice_kit.mjs";
import { walletRecords } from "./wallet_records.mjs";

const [wallet] = process.argv.slice(2);
if (!wallet) {
  console.error("usage: node make_batch.mjs WALLET.csv");
  process.exit(2);
}
const records = walletRecords(wallet);
const lines = [evmLines, bitcoinLines, tronLines, solanaLines].flatMap((make) => make(records));
process.stdout.write(lines.map((l) => JSON.stringify(l)).join("\n") + "\n");
