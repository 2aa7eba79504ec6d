// The check of one signed Tron line against the line it was made from, with
// tronweb: one 65-byte signature that recovers the owner named in raw_data
// from the txID, a txID that is that of the raw_data tronweb serializes
// again and SHA-256 of raw_data_hex, and the transaction otherwise
// unchanged. Shared by the batch check and the practice kit's check.
import { createHash } from "node:crypto";
import { utils } from "tronweb";

const { txJsonToPb, txPbToTxID } = utils.transaction;

// Returns what is wrong with signed (the parsed output line) for unsigned
// (the parsed input line), or "" when it checks.
export const tronLineFault = (unsigned, signed) => {
  const tx = signed.tx;
  if (!Array.isArray(tx.signature) || tx.signature.length !== 1 || tx.signature[0].length !== 130)
    return "signature member";
  const again = txPbToTxID(txJsonToPb(tx)).replace(/^0x/, "");
  if (again !== tx.txID) return "txID is not that of raw_data";
  const sha = createHash("sha256").update(Buffer.from(tx.raw_data_hex, "hex")).digest("hex");
  if (sha !== tx.txID) return "txID is not SHA-256 of raw_data_hex";
  const owner = tx.raw_data.contract[0].parameter.value.owner_address.toLowerCase();
  if (utils.crypto.ecRecover(tx.txID, tx.signature[0]).toLowerCase() !== owner)
    return "signature does not recover the owner";
  const { signature, ...rest } = tx;
  if (JSON.stringify(rest) !== JSON.stringify(unsigned.tx)) return "transaction changed";
  return "";
};
