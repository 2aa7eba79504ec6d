// The outside check of Bitcoin lines: fresh keys and unsigned PSBT v0 made
// with @scure/btc-signer (main and test network; both UTXOs, witness_utxo
// only, non_witness_utxo only; an input that is not ours), the batch driver
// signs them with the keys as the recovered-key file holds them (WIF), and
// @scure/btc-signer reads each signed PSBT back: every signature verifies
// under BIP 143 (noble's secp256k1, low S, DER + SIGHASH_ALL), the inputs
// and outputs are unchanged, and the finalized transaction extracts to the
// line's "tx" and "txid". Then the refusals: each exits 1 and writes nothing.
// Usage: node check_batch.mjs DRIVER WORK_DIR   (after npm ci here)
import { execFileSync, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import * as btc from "@scure/btc-signer";
import { secp256k1 } from "@noble/curves/secp256k1.js";
import { joinPsbt, keyOf, makePsbt, prevTx, splitPsbt } from "./psbt_maker.mjs";
import { bitcoinLineCheck } from "./signed_line.mjs";

const [driver, work] = process.argv.slice(2);
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };

const fresh = (chain) => keyOf(secp256k1.utils.randomSecretKey(), chain);
const main = [fresh("btc--1"), fresh("btc--1")];
const test = fresh("btc--3");
const foreign = fresh("btc--1");
const payee = fresh("btc--1").address;
const salt = () => randomBytes(8).toString("hex");
const pA = prevTx(salt(), [[main[0].script, 500000n], [main[1].script, 800000n]]);
const pB = prevTx(salt(), [[main[1].script, 90000n]]);
const pF = prevTx(salt(), [[foreign.script, 40000n]]);
const pT = prevTx(salt(), [[test.script, 123456n]]);

const lines = [
  { chain: "btc--1", all: true, psbt: makePsbt("btc--1",
      [{ prev: pA, index: 0, witness: true, full: true }, { prev: pA, index: 1, witness: true, full: true },
       { prev: pB, index: 0, witness: true }],
      [[payee, 1000000n], [main[0].address, 389000n]]) },
  { chain: "btc--3", all: true, psbt: makePsbt("btc--3", [{ prev: pT, index: 0, full: true }],
                                                [[fresh("btc--3").address, 120000n]]) },
  { chain: "btc--1", all: false, psbt: makePsbt("btc--1",
      [{ prev: pF, index: 0, witness: true, full: true }, { prev: pB, index: 0, witness: true, full: true }],
      [[payee, 129000n]]) },
];
const keyFile = join(work, "btc-keys.csv");
writeFileSync(keyFile, ["Wallet,Chain,Address,Sk",
  ...main.map((k) => `check,btc--1,${k.address},${k.wif}`), `check,btc--3,${test.address},${test.wif}`]
  .join("\n") + "\n", { mode: 0o600 });
const batchFile = join(work, "btc.jsonl");
writeFileSync(batchFile, lines.map((l) => JSON.stringify(
  { chain: l.chain, psbt: l.psbt.toString("base64") })).join("\n") + "\n");
const out = execFileSync(driver, [keyFile, batchFile], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] })
  .trimEnd().split("\n").map((l) => JSON.parse(l));
if (out.length !== lines.length) fail(`${out.length} lines out`);

const opts = { allowUnknownOutputs: true };
let signatures = 0;
out.forEach((line, n) => {
  const what = `line ${n + 1}`;
  const check = bitcoinLineCheck({ psbt: lines[n].psbt.toString("base64") }, line);
  if (check.fault) fail(`${what}: ${check.fault}`);
  // Every input of ours is signed; the foreign one is left open, untouched.
  if (check.open !== (lines[n].all ? 0 : 1)) fail(`${what}: ${check.open} inputs left open`);
  signatures += check.signed;
  if (!lines[n].all) {
    // The other signer finishes it: the library signs its input and extracts.
    const tx = btc.Transaction.fromPSBT(Buffer.from(line.psbt, "base64"), opts);
    tx.sign(foreign.secret);
    tx.finalizeIdx(0);
    if (tx.extract().length === 0) fail(`${what}: does not extract once co-signed`);
  }
});

// Refusals: exit status 1, nothing on standard output.
const good = lines[0].psbt;
const edit = (f) => { const maps = splitPsbt(good); f(maps); return joinPsbt(maps); };
const refusals = [
  ["a previous transaction that does not match",
   edit((m) => { m[1].find(([k]) => k[0] === 0)[1] = pB.bytes; })],
  ["another sighash type", makePsbt("btc--1",
    [{ prev: pA, index: 0, witness: true, full: true, sighash: btc.SigHash.NONE }], [[payee, 1000n]])],
  ["an unknown input", makePsbt("btc--1", [{ prev: pF, index: 0, witness: true, full: true }],
                                [[payee, 1000n]])],
];
for (const [name, psbt] of refusals) {
  const file = join(work, "btc-refused.jsonl");
  writeFileSync(file, JSON.stringify({ chain: "btc--1", psbt: Buffer.from(psbt).toString("base64") }) + "\n");
  const run = spawnSync(driver, [keyFile, file], { encoding: "utf8" });
  if (run.status !== 1 || run.stdout !== "") fail(`${name}: status ${run.status}, output "${run.stdout}"`);
}
console.log(`@scure/btc-signer on ${out.length} signed PSBT lines (main and test network, both UTXOs, ` +
            `witness_utxo only, non_witness_utxo only, a foreign input): ${signatures} signatures ` +
            `verify under BIP 143, transactions extract; ${refusals.length} refusals: ok`);
