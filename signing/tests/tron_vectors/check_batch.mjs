// The outside check of Tron lines: tronweb makes fresh keys and unsigned
// TronWeb objects offline (hand-made raw_data, serialized by tronweb's own
// protobuf code into raw_data_hex and txID), the batch driver signs them,
// and tronweb checks each signed line: the signature recovers the owner
// from the txID, the txID is that of the raw_data tronweb serializes again,
// and the transaction is otherwise unchanged. Then the refusals: each exits
// with status 1 and writes nothing.
// Usage: node check_batch.mjs DRIVER WORK_DIR   (after npm ci here)
import { spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { TronWeb, utils } from "tronweb";
import { tronLineFault } from "./signed_line.mjs";

const [driver, work] = process.argv.slice(2);
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };
const { txJsonToPb, txPbToTxID, txPbToRawDataHex } = utils.transaction;

const keys = [0, 1, 2].map(() => randomBytes(32).toString("hex"));
const owners = keys.map((k) => TronWeb.address.fromPrivateKey(k));
const hex = (a) => TronWeb.address.toHex(a);
const dest = TronWeb.address.fromPrivateKey(randomBytes(32).toString("hex"));
const token = TronWeb.address.fromPrivateKey(randomBytes(32).toString("hex"));
const word = (h) => h.padStart(64, "0");
const now = Date.now();

const contract = (type, value) => [{
  type, parameter: { type_url: `type.googleapis.com/protocol.${type}`, value } }];
const make = (i, kind, to = dest) => {
  const owner = hex(owners[i % owners.length]);
  const raw = { ref_block_bytes: randomBytes(2).toString("hex"),
                ref_block_hash: randomBytes(8).toString("hex"),
                expiration: now + 12 * 3600 * 1000, timestamp: now };
  if (kind === "trx") {
    raw.contract = contract("TransferContract",
                            { owner_address: owner, to_address: hex(to), amount: 1000 + i });
  } else {
    const data = "a9059cbb" + word(hex(dest).slice(2)) + word((10n ** 6n * BigInt(i)).toString(16));
    raw.contract = contract("TriggerSmartContract",
                            { owner_address: owner, contract_address: hex(token), data });
    raw.fee_limit = 15000000;
  }
  const tx = { visible: false, raw_data: raw };
  const pb = txJsonToPb(tx);
  tx.raw_data_hex = txPbToRawDataHex(pb);
  tx.txID = txPbToTxID(pb).replace(/^0x/, "");
  return tx;
};

const keyFile = ["Wallet,Chain,Address,Sk",
  ...owners.map((o, i) => `check,tron,${o},${keys[i]}`)].join("\n") + "\n";
writeFileSync(join(work, "tron-keys.csv"), keyFile, { mode: 0o600 });
const run = (name, lines, ...to) => {
  const file = join(work, `${name}.jsonl`);
  writeFileSync(file, lines.join("\n") + "\n");
  const args = [join(work, "tron-keys.csv"), file, ...to.flatMap((a) => ["--to", a])];
  return spawnSync(driver, args, { encoding: "utf8" });
};

const txs = Array.from({ length: 12 }, (_, i) => make(i, i % 3 === 2 ? "trc20" : "trx"));
const signed = run("tron", txs.map((tx, n) => JSON.stringify({ chain: "tron", tx, n })), dest);
if (signed.status !== 0) fail(`driver: ${signed.stderr}`);
const out = signed.stdout.trimEnd().split("\n").map((l) => JSON.parse(l));
if (out.length !== txs.length) fail(`${out.length} lines out`);
out.forEach((line, i) => {
  if (line.n !== i) fail(`line ${i + 1}: order or members lost`);
  const fault = tronLineFault({ tx: txs[i] }, line);
  if (fault) fail(`line ${i + 1}: ${fault}`);
  if (txs[i].raw_data.contract[0].parameter.value.owner_address !== hex(owners[i % owners.length]))
    fail(`line ${i + 1}: not the owner it was made for`);
});
console.log(`tronweb on ${out.length} signed Tron lines (TRX, TRC-20): owners recover, ` +
            `txIDs match: ok`);

// Refusals: the batch holds a good line first (to one of the wallet's own
// addresses: change, allowed under any --to), so the whole batch is refused.
const good = JSON.stringify({ chain: "tron", tx: make(0, "trx", owners[1]) });
const changed = (f) => { const tx = structuredClone(txs[0]); f(tx); return tx; };
const stranger = TronWeb.address.fromPrivateKey(randomBytes(32).toString("hex"));
const foreign = make(0, "trx");
foreign.raw_data.contract[0].parameter.value.owner_address = hex(stranger);
const rebuilt = txJsonToPb(foreign);
foreign.raw_data_hex = txPbToRawDataHex(rebuilt);
foreign.txID = txPbToTxID(rebuilt).replace(/^0x/, "");
const refusals = [
  ["raw_data shows another amount",
   changed((tx) => { tx.raw_data.contract[0].parameter.value.amount += 1; }), [], "不一致"],
  ["a wrong txID", changed((tx) => { tx.txID = (tx.txID[0] === "0" ? "1" : "0") + tx.txID.slice(1); }),
   [], "txID"],
  ["an unknown sender", foreign, [], "没有恢复的私钥"],
  ["a recipient outside --to", txs[0], [stranger], "不在 --to"],
  ["a contract call under --to",
   changed((tx) => {
     const value = { owner_address: tx.raw_data.contract[0].parameter.value.owner_address,
                     contract_address: hex(token), data: "095ea7b3" + word("1") };
     tx.raw_data.contract = contract("TriggerSmartContract", value);
     const pb = txJsonToPb(tx);
     tx.raw_data_hex = txPbToRawDataHex(pb);
     tx.txID = txPbToTxID(pb).replace(/^0x/, "");
   }), [dest], "合约调用"],
  ["a line that is not JSON", null, [], "不是 JSON"],
];
for (const [name, tx, to, says] of refusals) {
  const bad = tx === null ? '{"chain":"tron","tx":' : JSON.stringify({ chain: "tron", tx });
  const r = run("refused", [good, bad], ...to);
  if (r.status !== 1) fail(`${name}: status ${r.status}`);
  if (r.stdout !== "") fail(`${name}: wrote output`);
  if (!r.stderr.startsWith("第 2 行：") || !r.stderr.includes(says))
    fail(`${name}: message ${r.stderr}`);
}
console.log(`${refusals.length} refusals of Tron batches, each status 1, nothing written: ok`);
