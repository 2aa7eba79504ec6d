// The check of one signed Solana line against the line it was made from,
// with web3.js: the wire transaction holds the very message, and its
// signatures verify (verifySignatures() for legacy messages, requiring
// every one when all signers are the wallet's; noble's ed25519 verifier on
// each for v0), and each signature text is 64 bytes of Base58 or "" for a
// foreign signer. Shared by the batch check and the practice kit's check.
import { ed25519 } from "@noble/curves/ed25519";
import bs58 from "bs58";
import { Transaction, VersionedTransaction } from "@solana/web3.js";

// Returns what is wrong with signed (the parsed output line) for unsigned
// (the parsed input line), or "" when it checks; allOurs: every signer is
// the wallet's.
export const solanaLineFault = (unsigned, signed, allOurs) => {
  const wire = Buffer.from(signed.transaction, "base64");
  const message = Buffer.from(unsigned.message, "base64");
  if (message[0] & 0x80) {
    const tx = VersionedTransaction.deserialize(wire);
    const bytes = tx.message.serialize();
    if (!Buffer.from(bytes).equals(message)) return "message changed";
    for (const [s, sig] of tx.signatures.entries()) {
      if (!ed25519.verify(sig, bytes, tx.message.staticAccountKeys[s].toBytes()))
        return `signature ${s} does not verify`;
    }
  } else {
    const tx = Transaction.from(wire);
    if (!tx.serializeMessage().equals(message)) return "message changed";
    if (!tx.verifySignatures(allOurs)) return "verifySignatures() failed";
  }
  for (const sig of Object.values(signed.signatures)) {
    if (sig !== "" && bs58.decode(sig).length !== 64) return "signature text";
  }
  return "";
};
