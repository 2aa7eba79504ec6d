// What the practice kit takes from @solana/web3.js: its Solana line, a SOL
// transfer from the wallet to an address nobody holds a key for, under a
// durable nonce (SystemProgram.nonceAdvance first, its authority the
// sender) as an air gap needs; the nonce account and its value are fixed
// made-up values.
import { createHash } from "node:crypto";
import { PublicKey, SystemProgram, Transaction } from "@solana/web3.js";

const fixed = (text) => new PublicKey(createHash("sha256").update(text).digest());

// Returns the Solana batch lines (objects) for the wallet's records
// [{chain, address}]: one transfer from the first "solana" address.
export const solanaLines = (records) => {
  const sender = new PublicKey(records.find((r) => r.chain === "solana").address);
  const tx = new Transaction({ feePayer: sender,
                               recentBlockhash: fixed("kestrune practice nonce value").toBase58() });
  tx.add(SystemProgram.nonceAdvance({ noncePubkey: fixed("kestrune practice nonce account"),
                                      authorizedPubkey: sender }),
         SystemProgram.transfer({ fromPubkey: sender, toPubkey: fixed("kestrune practice payee solana"),
                                  lamports: 150000000n }));
  return [{ chain: "solana", message: tx.serializeMessage().toString("base64") }];
};
