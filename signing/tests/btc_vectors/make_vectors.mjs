// Writes the PSBT fixtures (JSON on standard output) with @scure/btc-signer:
// unsigned PSBT v0 spending the P2WPKH addresses of test keys, as an online
// wallet hands them over, with what @scure/btc-signer says they hold and
// what it signs them into; and malformed or inconsistent ones to refuse.
// Run: npm ci && npm run make   (in this folder)
import * as btc from "@scure/btc-signer";
import { sha256 } from "@noble/hashes/sha2.js";
import { hex, joinPsbt, keyOf, makePsbt, networks, prevTx, splitPsbt } from "./psbt_maker.mjs";

// Test keys only: secrets that are SHA-256 of a fixed text.
const secret = (n) => sha256(Buffer.from(`kestrune btc test key ${n}`));
const ours = [keyOf(secret(1), "btc--1"), keyOf(secret(2), "btc--1")];
const oursTest = keyOf(secret(3), "btc--3");
const foreign = keyOf(secret(4), "btc--1");
const pub = (n) => keyOf(secret(n), "btc--1").pub;
const dest = {
  p2wpkh: foreign.address,
  p2pkh: btc.p2pkh(pub(5)).address,
  p2sh: btc.p2sh(btc.p2wpkh(pub(6))).address,
  p2tr: btc.p2tr(pub(7).subarray(1)).address,
};

const prevA = prevTx("a", [[foreign.script, 1000n], [ours[0].script, 250000n]]);
const prevB = prevTx("b", [[ours[1].script, 1200000n]]);
const prevF = prevTx("f", [[foreign.script, 70000n]]);
const prevT = prevTx("t", [[oursTest.script, 5000000n]]);

// What @scure/btc-signer reads in a PSBT, and signs it into with keys.
const expected = (chain, psbt, keys) => {
  const tx = btc.Transaction.fromPSBT(psbt, { allowUnknownOutputs: true });
  const net = networks[chain];
  const inputs = [], outputs = [];
  let inSum = 0n, outSum = 0n;
  for (let i = 0; i < tx.inputsLength; i++) {
    const input = tx.getInput(i);
    const u = input.witnessUtxo ?? input.nonWitnessUtxo.outputs[input.index];
    inputs.push({ address: btc.Address(net).encode(btc.OutScript.decode(u.script)),
                  sats: u.amount.toString() });
    inSum += u.amount;
  }
  for (let i = 0; i < tx.outputsLength; i++) {
    const o = tx.getOutput(i);
    outputs.push({ address: btc.Address(net).encode(btc.OutScript.decode(o.script)),
                   sats: o.amount.toString() });
    outSum += o.amount;
  }
  const unsignedTxid = tx.id;
  const witnesses = [];
  for (const k of keys) tx.sign(k.secret);
  for (let i = 0; i < tx.inputsLength; i++) {
    if (tx.getInput(i).partialSig) tx.finalizeIdx(i);
    const w = tx.getInput(i).finalScriptWitness;
    witnesses.push(w ? w.map(hex) : []);
  }
  const complete = witnesses.every((w) => w.length);
  return { inputs, outputs, fee: (inSum - outSum).toString(), unsignedTxid, witnesses,
           tx: complete ? hex(tx.extract()) : "", txid: complete ? tx.id : "" };
};

const withBoth = (prev, index) => ({ prev, index, witness: true, full: true });
const cases = [
  { name: "one input, a payment and change", chain: "btc--1", keys: [ours[0]],
    psbt: makePsbt("btc--1", [withBoth(prevA, 1)], [[dest.p2wpkh, 100000n], [ours[0].address, 149000n]]) },
  { name: "two inputs of two keys, one witness_utxo only, outputs of every kind", chain: "btc--1",
    keys: ours,
    psbt: makePsbt("btc--1", [withBoth(prevA, 1), { prev: prevB, index: 0, witness: true }],
                   [[dest.p2pkh, 10000n], [dest.p2sh, 20000n], [dest.p2tr, 30000n],
                    [ours[1].address, 1385000n]]) },
  { name: "one input not ours: left unsigned, no transaction", chain: "btc--1", keys: [ours[0]],
    psbt: makePsbt("btc--1", [withBoth(prevF, 0), withBoth(prevA, 1)], [[dest.p2tr, 300000n]]) },
  { name: "test network, non_witness_utxo only", chain: "btc--3", keys: [oursTest],
    psbt: makePsbt("btc--3", [{ prev: prevT, index: 0, full: true }],
                   [[keyOf(secret(8), "btc--3").address, 4990000n]]) },
];

// Malformed and inconsistent PSBTs, each from a good one with one change.
const good = cases[0].psbt;
const edit = (f) => { const maps = splitPsbt(good); f(maps); return joinPsbt(maps); };
const refusals = [
  { name: "non_witness_utxo of another transaction", reason: "non_witness_utxo 与其前一笔交易的 txid 不符",
    psbt: edit((m) => { m[1].find(([k]) => k[0] === 0)[1] = prevB.bytes; }) },
  { name: "witness_utxo with another amount", reason: "witness_utxo 与 non_witness_utxo 中的输出不符",
    psbt: edit((m) => { const v = Buffer.from(m[1].find(([k]) => k[0] === 1)[1]); v[0] ^= 1;
                        m[1].find(([k]) => k[0] === 1)[1] = v; }) },
  { name: "SIGHASH_SINGLE", reason: "sighash 类型 3",
    psbt: makePsbt("btc--1", [{ ...withBoth(prevA, 1), sighash: btc.SigHash.SINGLE }],
                   [[dest.p2wpkh, 100000n]]) },
  { name: "SIGHASH_ALL|ANYONECANPAY", reason: "sighash 类型 129",
    psbt: makePsbt("btc--1", [{ ...withBoth(prevA, 1), sighash: btc.SigHash.ALL_ANYONECANPAY }],
                   [[dest.p2wpkh, 100000n]]) },
  { name: "an unknown input key type", reason: "未知的输入键类型 32",
    psbt: edit((m) => { m[1].push([Buffer.from([0x20]), Buffer.from([1])]); }) },
  { name: "a repeated key", reason: "输入键重复",
    psbt: edit((m) => { m[1].push(m[1][1]); }) },
  { name: "an input with neither UTXO", reason: "金额未知",
    psbt: edit((m) => { m[1] = []; }) },
  { name: "no input of ours", reason: "没有本钱包要签名的输入",
    psbt: makePsbt("btc--1", [withBoth(prevF, 0)], [[dest.p2tr, 60000n]]) },
  { name: "a byte after the last map", reason: "末尾有多余的字节",
    psbt: Buffer.concat([good, Buffer.from([0])]) },
  { name: "an output map missing", reason: "输出映射不完整", psbt: good.subarray(0, good.length - 1) },
  { name: "PSBT version 2", reason: "只支持 PSBT 版本 0",
    psbt: edit((m) => { m[0].push([Buffer.from([0xfb]), Buffer.from([2, 0, 0, 0])]); }) },
];

process.stdout.write(JSON.stringify({
  keys: [...ours.map((k) => ["btc--1", k]), ["btc--3", oursTest]]
    .map(([chain, k]) => ({ chain, address: k.address, wif: k.wif })),
  cases: cases.map((c) => ({ name: c.name, chain: c.chain, psbt: c.psbt.toString("base64"),
                             ...expected(c.chain, c.psbt, c.keys) })),
  refusals: refusals.map((r) => ({ name: r.name, reason: r.reason,
                                   psbt: Buffer.from(r.psbt).toString("base64") })),
}, null, 1) + "\n");
