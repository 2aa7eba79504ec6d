// Writes the Solana message fixtures (JSON on standard output) with
// @solana/web3.js: serialized messages, legacy and v0, as an online wallet
// hands them over, with what web3.js itself says they hold.
// Run: npm ci && npm run make   (in this folder)
import {
  AddressLookupTableAccount, ComputeBudgetProgram, Keypair, PublicKey, SystemProgram, Transaction,
  TransactionInstruction, TransactionMessage,
} from "@solana/web3.js";
import { createHash } from "node:crypto";

// Test keys only: from seeds that are SHA-256 of a fixed text.
const seed = (n) => createHash("sha256").update(`kestrune solana test key ${n}`).digest();
const ours = Keypair.fromSeed(seed(1));
const foreign = Keypair.fromSeed(seed(2));
const dest = Keypair.fromSeed(seed(3)).publicKey;
const nonceAccount = Keypair.fromSeed(seed(4)).publicKey;
const blockhash = new PublicKey(createHash("sha256").update("blockhash").digest()).toBase58();
const tokenProgram = new PublicKey("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
const mint = Keypair.fromSeed(seed(5)).publicKey;
const sourceToken = Keypair.fromSeed(seed(6)).publicKey;
const destToken = Keypair.fromSeed(seed(7)).publicKey;

const u64 = (v) => { const b = Buffer.alloc(8); b.writeBigUInt64LE(v); return b; };
const splTransfer = (amount) => new TransactionInstruction({
  programId: tokenProgram, data: Buffer.concat([Buffer.from([3]), u64(amount)]),
  keys: [{ pubkey: sourceToken, isSigner: false, isWritable: true },
         { pubkey: destToken, isSigner: false, isWritable: true },
         { pubkey: ours.publicKey, isSigner: true, isWritable: false }] });
const splTransferChecked = (amount, decimals) => new TransactionInstruction({
  programId: tokenProgram, data: Buffer.concat([Buffer.from([12]), u64(amount), Buffer.from([decimals])]),
  keys: [{ pubkey: sourceToken, isSigner: false, isWritable: true },
         { pubkey: mint, isSigner: false, isWritable: false },
         { pubkey: destToken, isSigner: false, isWritable: true },
         { pubkey: ours.publicKey, isSigner: true, isWritable: false }] });
const transfer = (lamports, from = ours.publicKey) =>
  SystemProgram.transfer({ fromPubkey: from, toPubkey: dest, lamports });

const legacy = (instructions, feePayer = ours.publicKey) => {
  const tx = new Transaction({ feePayer, recentBlockhash: blockhash });
  tx.add(...instructions);
  return tx.serializeMessage();
};
const v0 = (instructions, tables = []) => new TransactionMessage({
  payerKey: ours.publicKey, recentBlockhash: blockhash, instructions,
}).compileToV0Message(tables).serialize();

const cases = [
  { name: "legacy SOL transfer", message: legacy([transfer(1500000000n)]),
    signers: [ours.publicKey], transfers: [["SOL", dest, "1500000000"]] },
  { name: "legacy durable nonce then transfer",
    message: legacy([SystemProgram.nonceAdvance({ noncePubkey: nonceAccount,
                                                  authorizedPubkey: ours.publicKey }),
                     transfer(1n)]),
    signers: [ours.publicKey], transfers: [["SOL", dest, "1"]], nonce: nonceAccount },
  { name: "v0 SOL transfer", message: Buffer.from(v0([transfer(42n)])),
    signers: [ours.publicKey], transfers: [["SOL", dest, "42"]] },
  { name: "SPL Token Transfer and TransferChecked",
    message: legacy([splTransfer(1000000n), splTransferChecked(2500000n, 6)]),
    signers: [ours.publicKey],
    transfers: [["SPL", destToken, "1000000"], ["SPL", destToken, "2500000"]] },
  { name: "a fee payer that is not ours", message: legacy([transfer(7n)], foreign.publicKey),
    signers: [foreign.publicKey, ours.publicKey], transfers: [["SOL", dest, "7"]] },
  { name: "a priority fee, then a SOL transfer",
    message: legacy([ComputeBudgetProgram.setComputeUnitLimit({ units: 300 }),
                     ComputeBudgetProgram.setComputeUnitPrice({ microLamports: 2500000 }),
                     transfer(9n)]),
    signers: [ours.publicKey], transfers: [["SOL", dest, "9"]], priorityFee: "750" },
  { name: "an unknown program", message: legacy([new TransactionInstruction({
      programId: mint, data: Buffer.from([1, 2, 3]),
      keys: [{ pubkey: ours.publicKey, isSigner: true, isWritable: true }] })]),
    signers: [ours.publicKey], transfers: [], calls: 1 },
];
const table = new AddressLookupTableAccount({
  key: Keypair.fromSeed(seed(8)).publicKey,
  state: { deactivationSlot: 2n ** 64n - 1n, lastExtendedSlot: 0, lastExtendedSlotStartIndex: 0,
           addresses: [dest] } });

process.stdout.write(JSON.stringify({
  ourSeed: seed(1).toString("hex"),
  ourAddress: ours.publicKey.toBase58(),
  blockhash,
  cases: cases.map((c) => ({
    name: c.name,
    message: Buffer.from(c.message).toString("base64"),
    signers: c.signers.map((k) => k.toBase58()),
    transfers: c.transfers.map(([asset, to, raw]) => ({ asset, to: to.toBase58(), raw })),
    nonce: c.nonce ? c.nonce.toBase58() : "",
    calls: c.calls ?? 0,
    priorityFee: c.priorityFee ?? "0",
  })),
  v0WithLookupTable: Buffer.from(v0([transfer(5n)], [table])).toString("base64"),
}, null, 1) + "\n");
