// The outside check of the EVM batch: ethers makes fresh keys and unsigned
// transactions of every form, our batch driver signs them, and ethers reads
// each signed line back: it must recover the line's sender, keep every field
// of the unsigned form, give the same hash, and carry a low S.
// Usage: node check_batch.mjs DRIVER WORK_DIR [LINES]   (after npm ci here)
import { execFileSync, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Interface, Transaction, Wallet } from "ethers";
import { evmLineFault } from "./signed_line.mjs";

const [driver, work, count = "60"] = process.argv.slice(2);
const lines = Number(count);
const erc20 = new Interface(["function transfer(address to, uint256 amount)"]);

const wallets = Array.from({ length: 5 }, () => Wallet.createRandom());
const keyFile = ["Wallet,Chain,Address,Sk",
  ...wallets.map((w) => `check,evm,${w.address},${w.privateKey.slice(2)}`)].join("\n") + "\n";
const dest = Wallet.createRandom().address;
const batch = [];
for (let i = 0; i < lines; i++) {
  const w = wallets[i % wallets.length];
  const type = i % 3;
  // Each chain id under a tag that names its network, or the generic "evm".
  const [chainId, chain] = [[1n, "evm"], [56n, "evm-bsc"], [137n, "evm-polygon"],
                            [42161n, "evm-arbitrum"], [31337n, "evm"], [8453n, "evm-base"]][i % 6];
  const tx = { type, chainId, nonce: i, to: dest, gasLimit: 21000n + BigInt(i),
               value: BigInt(i) * 10n ** 15n };
  if (type === 2) Object.assign(tx, { maxPriorityFeePerGas: 10n ** 9n, maxFeePerGas: 3n * 10n ** 10n });
  else tx.gasPrice = 5n * 10n ** 9n + BigInt(i);
  if (type === 1) tx.accessList = [{ address: dest, storageKeys: [] }];
  if (i % 4 === 3) Object.assign(tx, { value: 0n, to: wallets[0].address,
    data: erc20.encodeFunctionData("transfer", [dest, BigInt(i) * 10n ** 6n]) });
  const unsigned = Transaction.from(tx).unsignedSerialized;
  batch.push(JSON.stringify({ chain, from: w.address, tx: unsigned, n: i }));
}
writeFileSync(join(work, "keys.csv"), keyFile, { mode: 0o600 });
writeFileSync(join(work, "batch.jsonl"), batch.join("\n") + "\n");

const out = execFileSync(driver, [join(work, "keys.csv"), join(work, "batch.jsonl")],
                         { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] })
  .trimEnd().split("\n");
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };
if (out.length !== lines) fail(`${out.length} lines out for ${lines} in`);
out.forEach((text, i) => {
  const line = JSON.parse(text);
  if (line.n !== i) fail(`line ${i + 1}: not the line given`);
  const fault = evmLineFault(JSON.parse(batch[i]), line);
  if (fault) fail(`line ${i + 1}: ${fault}`);
});
console.log(`ethers on ${lines} signed lines: every sender recovered, fields and hashes kept: ok`);

// A line whose sender has no key: status 1, one message naming the line,
// nothing on standard output.
const stranger = Wallet.createRandom();
batch.splice(1, 0, JSON.stringify({ chain: "evm", from: stranger.address,
  tx: Transaction.from({ type: 2, chainId: 1, to: dest, gasLimit: 21000 }).unsignedSerialized }));
writeFileSync(join(work, "batch.jsonl"), batch.join("\n") + "\n");
const refused = spawnSync(driver, [join(work, "keys.csv"), join(work, "batch.jsonl")],
                          { encoding: "utf8" });
if (refused.status !== 1 || refused.stdout !== "" || !refused.stderr.startsWith("第 2 行："))
  fail(`unknown sender: status ${refused.status}, ${refused.stderr.trim()}`);
console.log("unknown sender on line 2: refused, status 1, nothing written: ok");

// A line tagged for BNB Smart Chain whose transaction is for Ethereum: the
// same refusal, naming both networks.
batch.splice(1, 1, JSON.stringify({ chain: "evm-bsc", from: wallets[0].address,
  tx: Transaction.from({ type: 2, chainId: 1, to: dest, gasLimit: 21000 }).unsignedSerialized }));
writeFileSync(join(work, "batch.jsonl"), batch.join("\n") + "\n");
const mismatch = spawnSync(driver, [join(work, "keys.csv"), join(work, "batch.jsonl")],
                           { encoding: "utf8" });
const says = "第 2 行：交易的网络 Ethereum（chain id 1）与链标签 evm-bsc 的网络 BNB Smart Chain（chain id 56）不符";
if (mismatch.status !== 1 || mismatch.stdout !== "" || mismatch.stderr.trim() !== says)
  fail(`chain id 1 under evm-bsc: status ${mismatch.status}, ${mismatch.stderr.trim()}`);
console.log("chain id 1 under the tag evm-bsc on line 2: refused, status 1, nothing written: ok");
