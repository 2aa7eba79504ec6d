// The check of one signed EVM line against the line it was made from, with
// ethers: the signed form recovers the line's sender, keeps every field of
// the unsigned form, has the line's hash and a low S. Shared by the batch
// check and the practice kit's check.
import { Transaction } from "ethers";

const secp256k1HalfOrder =
  0x7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0n;

// Returns what is wrong with signed (the parsed output line) for unsigned
// (the parsed input line), or "" when it checks.
export const evmLineFault = (unsigned, signed) => {
  if (signed.tx !== unsigned.tx || signed.from !== unsigned.from) return "not the line given";
  const tx = Transaction.from(signed.signed);
  if (tx.from !== unsigned.from) return `recovers ${tx.from}`;
  if (tx.unsignedSerialized !== unsigned.tx) return "fields changed";
  if (tx.hash !== signed.hash) return `hash ${signed.hash}, ethers ${tx.hash}`;
  if (BigInt(tx.signature.s) > secp256k1HalfOrder) return "high S";
  return "";
};
