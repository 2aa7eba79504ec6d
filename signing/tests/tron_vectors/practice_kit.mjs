// What the practice kit takes from tronweb: its Tron line, a TRX transfer
// from the wallet to an address nobody holds a key for, as TronWeb's
// transaction object (raw_data_hex and txID serialized by tronweb's own
// protobuf code, offline), with an expiration of 12 hours as an air gap
// needs. Fixed reference block and timestamps.
import { createHash } from "node:crypto";
import { TronWeb, utils } from "tronweb";

const at = 1798761600000;  // 2027-01-01 00:00:00 UTC

// Returns the Tron batch lines (objects) for the wallet's records
// [{chain, address}]: one transfer from the first "tron" address.
export const tronLines = (records) => {
  const owner = records.find((r) => r.chain === "tron").address;
  const payee = "41" + createHash("sha256").update("kestrune practice payee tron").digest("hex").slice(0, 40);
  const raw = {
    contract: [{ type: "TransferContract",
                 parameter: { type_url: "type.googleapis.com/protocol.TransferContract",
                              value: { owner_address: TronWeb.address.toHex(owner),
                                       to_address: payee, amount: 25000000 } } }],
    ref_block_bytes: "7a10", ref_block_hash: "3c9e51d07b2a4f68",
    expiration: at + 12 * 3600 * 1000, timestamp: at };
  const tx = { visible: false, raw_data: raw };
  const pb = utils.transaction.txJsonToPb(tx);
  tx.raw_data_hex = utils.transaction.txPbToRawDataHex(pb);
  tx.txID = utils.transaction.txPbToTxID(pb).replace(/^0x/, "");
  return [{ chain: "tron", tx }];
};
