// Checks a signed practice batch against the unsigned one with the outside
// libraries, line by line, through each vector folder's signed-line check
// (signing/tests/*_vectors/signed_line.mjs): EVM senders recovered by
// ethers, Bitcoin inputs verified under BIP 143 and the transaction
// extracted by @scure/btc-signer, Tron owners recovered by tronweb, Solana
// signatures verified by web3.js. Every line must be the wallet's alone, so
// every signature is required. Exits 1 naming the first line that fails.
// Usage: node check_signed_batch.mjs UNSIGNED.jsonl SIGNED.jsonl
import { readFileSync } from "node:fs";
import { evmLineFault } from "../../signing/tests/evm_vectors/signed_line.mjs";
import { bitcoinLineCheck } from "../../signing/tests/btc_vectors/signed_line.mjs";
import { tronLineFault } from "../../signing/tests/tron_vectors/signed_line.mjs";
import { solanaLineFault } from "../../signing/tests/solana_vectors/signed_line.mjs";

const [unsignedFile, signedFile] = process.argv.slice(2);
const read = (f) => readFileSync(f, "utf8").split("\n").filter((l) => l.trim() !== "")
  .map((l) => JSON.parse(l));
const unsigned = read(unsignedFile);
const signed = read(signedFile);
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };
if (signed.length !== unsigned.length) fail(`${signed.length} signed lines for ${unsigned.length}`);

const familyOf = (chain) => ["evm", "btc", "tron", "solana"].find((f) => chain.startsWith(f));
const checks = {
  evm: evmLineFault,
  btc: (u, s) => {
    const r = bitcoinLineCheck(u, s);
    return r.fault || (r.open !== 0 ? `${r.open} inputs left unsigned` : "");
  },
  tron: tronLineFault,
  solana: (u, s) => solanaLineFault(u, s, true),
};
const families = new Set();
unsigned.forEach((u, i) => {
  const family = familyOf(u.chain);
  if (signed[i].chain !== u.chain) fail(`line ${i + 1}: chain ${signed[i].chain}, given ${u.chain}`);
  let fault;
  try {
    fault = checks[family](u, signed[i]);
  } catch (e) {
    fault = `unreadable: ${e.message}`;
  }
  if (fault) fail(`line ${i + 1} (${u.chain}): ${fault}`);
  families.add(family);
});
console.log(`${signed.length} signed lines verify with the outside libraries ` +
            `(${[...families].join(", ")}): ok`);
