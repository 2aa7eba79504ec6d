// What the PSBT fixtures and the outside check share: test keys and their
// P2WPKH addresses (with @scure/btc-signer), previous transactions paying
// them, unsigned PSBT v0 made by @scure/btc-signer, and a splitter into
// key-value maps to make the malformed ones the reader must refuse.
import * as btc from "@scure/btc-signer";
import { sha256 } from "@noble/hashes/sha2.js";
import { secp256k1 } from "@noble/curves/secp256k1.js";

export const hex = (b) => Buffer.from(b).toString("hex");
export const networks = { "btc--1": btc.NETWORK, "btc--3": btc.TEST_NETWORK };

// A key: its secret, compressed public key, WIF and P2WPKH payment on net.
export const keyOf = (secret, chain) => {
  const net = networks[chain];
  const pub = secp256k1.getPublicKey(secret, true);
  const pay = btc.p2wpkh(pub, net);
  return { secret, pub, wif: btc.WIF(net).encode(secret), address: pay.address, script: pay.script };
};

const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v); return b; };
const u64 = (v) => { const b = Buffer.alloc(8); b.writeBigUInt64LE(v); return b; };
const compact = (n) => n < 0xfd ? Buffer.from([n]) : Buffer.concat([Buffer.from([0xfd]), Buffer.from([n & 255, n >> 8])]);
const prefixed = (b) => Buffer.concat([compact(b.length), Buffer.from(b)]);

// A legacy-form previous transaction paying each [script, amount]; its id
// comes from @scure/btc-signer's own reading of it.
export const prevTx = (salt, outputs) => {
  const bytes = Buffer.concat([
    u32(2), compact(1), Buffer.from(sha256(Buffer.from(`prev ${salt}`))), u32(0), compact(0),
    u32(0xffffffff), compact(outputs.length),
    ...outputs.map(([script, amount]) => Buffer.concat([u64(amount), prefixed(script)])),
    u32(0)]);
  return { bytes, txid: btc.Transaction.fromRaw(bytes, { allowUnknownOutputs: true }).id };
};

// An unsigned PSBT v0: inputs {prev, index, witness (bool), full (bool),
// sighash?}, outputs [address, amount] on chain's network.
export const makePsbt = (chain, inputs, outputs) => {
  const tx = new btc.Transaction({ version: 2, allowUnknownOutputs: true });
  for (const i of inputs) {
    const spent = btc.Transaction.fromRaw(i.prev.bytes, { allowUnknownOutputs: true })
      .getOutput(i.index);
    tx.addInput({
      txid: i.prev.txid, index: i.index,
      ...(i.witness ? { witnessUtxo: { script: spent.script, amount: spent.amount } } : {}),
      ...(i.full ? { nonWitnessUtxo: i.prev.bytes } : {}),
      ...(i.sighash !== undefined ? { sighashType: i.sighash } : {}),
    });
  }
  for (const [address, amount] of outputs) tx.addOutputAddress(address, amount, networks[chain]);
  return Buffer.from(tx.toPSBT(0));
};

// The PSBT's maps: [global, ...inputs, ...outputs], each a list of [key, value].
export const splitPsbt = (bytes) => {
  let at = 5;
  const size = () => {
    const first = bytes[at++];
    if (first < 0xfd) return first;
    const v = bytes.readUInt16LE(at); at += 2; return v;
  };
  const maps = [];
  while (at < bytes.length) {
    const map = [];
    for (;;) {
      const k = size();
      if (k === 0) break;
      const key = bytes.subarray(at, at + k); at += k;
      const v = size();
      map.push([key, bytes.subarray(at, at + v)]); at += v;
    }
    maps.push(map);
  }
  return maps;
};
export const joinPsbt = (maps) => Buffer.concat([Buffer.from("psbt\xff", "latin1"),
  ...maps.map((m) => Buffer.concat([...m.map(([k, v]) => Buffer.concat([prefixed(k), prefixed(v)])),
                                    Buffer.from([0])]))]);
