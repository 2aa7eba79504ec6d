// A real Solana runtime executes what we sign: litesvm (in process, no
// network; its own @solana/kit decodes the wire bytes) funds a fresh key, web3.js writes a SOL transfer with the
// runtime's blockhash, the batch driver signs it with the key as the
// recovered-key file holds it (a raw scalar), and the runtime runs the
// wire transaction: the recipient's balance grows by exactly the amount.
// Usage: node ledger_check.mjs DRIVER WORK_DIR   (after npm ci here)
import { execFileSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import bs58 from "bs58";
import { address, getTransactionDecoder, lamports } from "@solana/kit";
import { LiteSVM, FailedTransactionMetadata } from "litesvm";
import { Keypair, LAMPORTS_PER_SOL, SystemProgram, Transaction } from "@solana/web3.js";

const [driver, work] = process.argv.slice(2);
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };
const L = 2n ** 252n + 27742317777372353535851937790883648493n;
const scalarText = (seed) => {
  const h = createHash("sha512").update(seed).digest().subarray(0, 32);
  h[0] &= 248; h[31] &= 127; h[31] |= 64;
  const a = BigInt("0x" + Buffer.from(h).reverse().toString("hex")) % L;
  return bs58.encode(Buffer.from(a.toString(16).padStart(64, "0"), "hex"));
};

const svm = new LiteSVM();
const seed = randomBytes(32);
const payer = Keypair.fromSeed(seed);
const dest = Keypair.generate().publicKey;
svm.airdrop(address(payer.publicKey.toBase58()), lamports(BigInt(2 * LAMPORTS_PER_SOL)));
const amount = 123456789n;
const tx = new Transaction({ feePayer: payer.publicKey, recentBlockhash: svm.latestBlockhash() })
  .add(SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: dest, lamports: amount }));
writeFileSync(join(work, "svm-keys.csv"),
              `Wallet,Chain,Address,Sk\nsvm,solana,${payer.publicKey.toBase58()},${scalarText(seed)}\n`,
              { mode: 0o600 });
writeFileSync(join(work, "svm.jsonl"),
              JSON.stringify({ chain: "solana", message: tx.serializeMessage().toString("base64") }) +
              "\n");
const line = JSON.parse(execFileSync(driver, [join(work, "svm-keys.csv"), join(work, "svm.jsonl")],
                                     { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }));
// The wire bytes as they are, decoded by the runtime's own library.
const wire = Buffer.from(line.transaction, "base64");
const result = svm.sendTransaction(getTransactionDecoder().decode(wire));
if (result instanceof FailedTransactionMetadata) fail(`the runtime refused it: ${result.err()}`);
const got = svm.getBalance(address(dest.toBase58()));
if (got !== amount) fail(`recipient holds ${got}, sent ${amount}`);
console.log(`litesvm executed the signed transfer: recipient balance ${got} lamports: ok`);
