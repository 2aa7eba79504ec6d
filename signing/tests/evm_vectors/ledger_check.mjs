// A real EVM ledger accepts what we sign: ganache's in-process chain (no
// port opened) funds two fresh keys, ethers writes unsigned transfers (EIP-1559,
// EIP-2930 and legacy with EIP-155) for its chain id, the batch driver
// signs them, and the chain takes each raw transaction: the receipts say
// success and the recipient's balance grows by exactly what was sent.
// Usage: node ledger_check.mjs DRIVER WORK_DIR   (after npm ci here)
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import ganache from "ganache";
import { Transaction, Wallet } from "ethers";

const [driver, work] = process.argv.slice(2);
const fail = (what) => { console.error(`FAIL: ${what}`); process.exit(1); };
const chainId = 1337;
const senders = [Wallet.createRandom(), Wallet.createRandom()];
const dest = Wallet.createRandom().address;
const provider = ganache.provider({
  chain: { chainId },
  logging: { quiet: true },
  wallet: { accounts: senders.map((w) => ({ secretKey: w.privateKey,
                                            balance: "0x" + (10n ** 20n).toString(16) })) },
});
const rpc = (method, params = []) => provider.request({ method, params });

const gasPrice = BigInt(await rpc("eth_gasPrice")) * 2n;
const forms = [
  { type: 2, maxFeePerGas: gasPrice, maxPriorityFeePerGas: 1n },
  { type: 1, gasPrice, accessList: [] },
  { type: 0, gasPrice },
];
const batch = [];
let sent = 0n;
forms.forEach((form, i) => {
  const w = senders[i % 2];
  const value = BigInt(i + 1) * 10n ** 17n;
  sent += value;
  const nonce = i < 2 ? 0 : 1;
  const tx = Transaction.from({ chainId, nonce, to: dest, value, gasLimit: 21000, ...form });
  batch.push(JSON.stringify({ chain: "evm", from: w.address, tx: tx.unsignedSerialized }));
});
const keys = ["Wallet,Chain,Address,Sk",
  ...senders.map((w) => `ledger,evm,${w.address},${w.privateKey.slice(2)}`)].join("\n") + "\n";
writeFileSync(join(work, "ledger-keys.csv"), keys, { mode: 0o600 });
writeFileSync(join(work, "ledger.jsonl"), batch.join("\n") + "\n");
const out = execFileSync(driver, [join(work, "ledger-keys.csv"), join(work, "ledger.jsonl")],
                         { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] })
  .trimEnd().split("\n").map((l) => JSON.parse(l));

const before = BigInt(await rpc("eth_getBalance", [dest, "latest"]));
for (const [i, line] of out.entries()) {
  const hash = await rpc("eth_sendRawTransaction", [line.signed]);
  if (hash !== line.hash) fail(`line ${i + 1}: the chain's hash ${hash}, ours ${line.hash}`);
  const receipt = await rpc("eth_getTransactionReceipt", [hash]);
  if (!receipt || receipt.status !== "0x1") fail(`line ${i + 1}: no successful receipt`);
}
const after = BigInt(await rpc("eth_getBalance", [dest, "latest"]));
if (after - before !== sent) fail(`recipient got ${after - before}, sent ${sent}`);
console.log(`ganache accepted ${out.length} signed transactions (EIP-1559, EIP-2930, legacy); ` +
            `recipient balance +${sent} wei: ok`);
await provider.disconnect();
