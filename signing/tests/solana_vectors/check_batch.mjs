// The outside check of Solana lines: web3.js makes fresh keys and messages
// (legacy, v0, durable nonce, a foreign fee payer), the batch driver signs
// them with the keys as the recovered-key file holds them (raw scalars),
// and web3.js checks the wire transactions: verifySignatures() for legacy
// ones (requiring every signature when all signers are ours), noble's
// ed25519 verifier for v0, and the message inside unchanged.
// Usage: node check_batch.mjs DRIVER WORK_DIR   (after npm ci here)
import { execFileSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import bs58 from "bs58";
import {
  Keypair, PublicKey, SystemProgram, Transaction, TransactionMessage,
} from "@solana/web3.js";
import { solanaLineFault } from "./signed_line.mjs";

const [driver, work] = process.argv.slice(2);
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };
const L = 2n ** 252n + 27742317777372353535851937790883648493n;

// The raw scalar of a seed, as the recovered-key file holds it: SHA-512,
// clamped, reduced mod ℓ, 32 bytes big-endian, Base58.
const scalarText = (seed) => {
  const h = createHash("sha512").update(seed).digest().subarray(0, 32);
  h[0] &= 248; h[31] &= 127; h[31] |= 64;
  const a = BigInt("0x" + Buffer.from(h).reverse().toString("hex")) % L;
  return bs58.encode(Buffer.from(a.toString(16).padStart(64, "0"), "hex"));
};

const seeds = [randomBytes(32), randomBytes(32)];
const ours = seeds.map((s) => Keypair.fromSeed(s));
const foreign = Keypair.generate();
const dest = Keypair.generate().publicKey;
const nonce = Keypair.generate().publicKey;
const blockhash = bs58.encode(randomBytes(32));
const transfer = (from, lamports) =>
  SystemProgram.transfer({ fromPubkey: from.publicKey, toPubkey: dest, lamports });
const legacy = (payer, ...ixs) => {
  const tx = new Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash });
  return tx.add(...ixs).serializeMessage();
};
const messages = [
  { bytes: legacy(ours[0], transfer(ours[0], 1000n)), kind: "legacy", all: true },
  { bytes: legacy(ours[1], SystemProgram.nonceAdvance({ noncePubkey: nonce,
                                                       authorizedPubkey: ours[1].publicKey }),
                  transfer(ours[1], 5n)), kind: "legacy", all: true },
  { bytes: legacy(ours[0], transfer(ours[0], 1n), transfer(ours[1], 2n)), kind: "legacy",
    all: true },
  { bytes: legacy(foreign, transfer(ours[1], 3n)), kind: "legacy", all: false },
  { bytes: Buffer.from(new TransactionMessage({ payerKey: ours[1].publicKey,
      recentBlockhash: blockhash, instructions: [transfer(ours[1], 9n)] })
      .compileToV0Message().serialize()), kind: "v0", all: true },
];
const keys = ["Wallet,Chain,Address,Sk",
  ...ours.map((k, i) => `check,solana,${k.publicKey.toBase58()},${scalarText(seeds[i])}`)]
  .join("\n") + "\n";
writeFileSync(join(work, "solana-keys.csv"), keys, { mode: 0o600 });
writeFileSync(join(work, "solana.jsonl"), messages.map((m) => JSON.stringify(
  { chain: "solana", message: Buffer.from(m.bytes).toString("base64") })).join("\n") + "\n");
const out = execFileSync(driver, [join(work, "solana-keys.csv"), join(work, "solana.jsonl")],
                         { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] })
  .trimEnd().split("\n").map((l) => JSON.parse(l));
if (out.length !== messages.length) fail(`${out.length} lines out`);

out.forEach((line, i) => {
  const m = messages[i];
  const unsigned = { message: Buffer.from(m.bytes).toString("base64") };
  const fault = solanaLineFault(unsigned, line, m.all);
  if (fault) fail(`line ${i + 1}: ${fault}`);
  // The foreign fee payer's slot, the first, stays empty for its own signer.
  if (!m.all && Transaction.from(Buffer.from(line.transaction, "base64")).signatures[0].signature !== null)
    fail(`line ${i + 1}: foreign slot filled`);
});
console.log(`web3.js on ${out.length} signed Solana lines (legacy, durable nonce, two signers, ` +
            `a foreign fee payer, v0): signatures verify, messages kept: ok`);
