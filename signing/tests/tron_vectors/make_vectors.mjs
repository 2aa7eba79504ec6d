// Makes signing/tests/data/tron_vectors.json with tronweb, a library
// independent of ours: TronWeb transaction objects (raw_data, and
// raw_data_hex and txID serialized by tronweb's own protobuf code, offline)
// for a TRX transfer, a TRC-20 transfer, another contract call and a short
// expiration, each with the signature tronweb makes for it. Both sides use
// RFC 6979, so ours must be the same bytes. Test keys only.
// Usage: npm run make   (after npm ci here)
import { TronWeb, utils } from "tronweb";

const tron = new TronWeb({ fullHost: "http://127.0.0.1:1" });  // never contacted
const keys = ["1".repeat(63) + "2", "4c0883a69102937d6231471b5dbb6204fe512961708279f2e3e8a5d4b8e3e3a1"];
const owners = keys.map((k) => TronWeb.address.fromPrivateKey(k));
const hex = (a) => TronWeb.address.toHex(a);
const dest = "TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7";
const token = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";
const word = (h) => h.padStart(64, "0");
const trc20 = (to, amount) => "a9059cbb" + word(hex(to).slice(2)) + word(amount.toString(16));

const ref = { ref_block_bytes: "5c3f", ref_block_hash: "a1b2c3d4e5f60718" };
const at = 1798761600000;  // 2027-01-01 00:00:00 UTC
const transfer = (owner, to, amount) => ({
  type: "TransferContract",
  parameter: { type_url: "type.googleapis.com/protocol.TransferContract",
               value: { owner_address: hex(owner), to_address: hex(to), amount } } });
const trigger = (owner, contract, data, callValue) => ({
  type: "TriggerSmartContract",
  parameter: { type_url: "type.googleapis.com/protocol.TriggerSmartContract",
               value: { owner_address: hex(owner), contract_address: hex(contract), data,
                        ...(callValue ? { call_value: callValue } : {}) } } });

const cases = [
  { name: "trx-transfer", key: 0,
    raw: { contract: [transfer(owners[0], dest, 1234567)], ...ref,
           expiration: at + 24 * 3600 * 1000, timestamp: at } },
  { name: "trc20-transfer", key: 1,
    raw: { contract: [trigger(owners[1], token, trc20(dest, 25000000n))], ...ref,
           expiration: at + 3600 * 1000, timestamp: at, fee_limit: 30000000 } },
  { name: "contract-call", key: 0,
    raw: { contract: [trigger(owners[0], token, "095ea7b3" + word("1"), 5)], ...ref,
           expiration: at + 3600 * 1000, timestamp: at, fee_limit: 100000000 } },
  { name: "short-expiration", key: 1,
    raw: { contract: [transfer(owners[1], dest, 1)], ...ref,
           expiration: at + 60 * 1000, timestamp: at } },
];

const vectors = [];
for (const c of cases) {
  const tx = { visible: false, raw_data: c.raw };
  const pb = utils.transaction.txJsonToPb(tx);
  tx.raw_data_hex = utils.transaction.txPbToRawDataHex(pb);
  tx.txID = utils.transaction.txPbToTxID(pb).replace(/^0x/, "");
  const signed = await tron.trx.sign(JSON.parse(JSON.stringify(tx)), keys[c.key]);
  vectors.push({ name: c.name, key: keys[c.key], owner: owners[c.key], tx,
                 signature: signed.signature[0].toLowerCase() });
}
console.log(JSON.stringify({ dest, token, vectors }, null, 1));
