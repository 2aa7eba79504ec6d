// Writes the EVM signing fixtures (JSON on standard output) with ethers:
// for each case, the unsigned serialization an online wallet would hand over,
// the wallet data file's chain tag a batch line carries it under (one that
// names the case's network, or the generic "evm"), and what ethers itself
// signs from it with the same key. Both sides use
// RFC 6979 nonces, so our signed bytes must equal ethers' byte for byte.
// Run: npm ci && npm run make   (in this folder)
import { Interface, Transaction, Wallet, keccak256, toUtf8Bytes } from "ethers";

// Test keys only: Keccak-256 of a fixed text, never a real wallet's.
const key = (n) => keccak256(toUtf8Bytes(`kestrune evm test key ${n}`));
const erc20 = new Interface(["function transfer(address to, uint256 amount)"]);
const approve = new Interface(["function approve(address spender, uint256 amount)"]);
const dest = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";

const cases = [
  {
    name: "eip1559 native transfer on Ethereum",
    chain: "evm",
    key: key(1),
    tx: { type: 2, chainId: 1, nonce: 0, to: dest, value: 1500000000000000000n,
          gasLimit: 21000, maxPriorityFeePerGas: 1500000000n, maxFeePerGas: 30000000000n },
  },
  {
    name: "eip1559 ERC-20 transfer on BNB Smart Chain",
    chain: "evm-bsc",
    key: key(2),
    tx: { type: 2, chainId: 56, nonce: 7, to: "0x55d398326f99059fF775485246999027B3197955",
          value: 0n, gasLimit: 60000, maxPriorityFeePerGas: 1000000000n,
          maxFeePerGas: 3000000000n,
          data: erc20.encodeFunctionData("transfer", [dest, 250000000000000000000n]) },
  },
  {
    name: "eip2930 with an access list on Polygon",
    chain: "evm-polygon",
    key: key(3),
    tx: { type: 1, chainId: 137, nonce: 300, to: dest, value: 12345678901234567890n,
          gasLimit: 30000, gasPrice: 50000000000n,
          accessList: [{ address: dest, storageKeys: [keccak256(toUtf8Bytes("slot"))] }] },
  },
  {
    name: "legacy EIP-155 on BNB Smart Chain",
    chain: "evm-bsc",
    key: key(4),
    tx: { type: 0, chainId: 56, nonce: 1, to: dest, value: 1n, gasLimit: 21000,
          gasPrice: 5000000000n },
  },
  {
    name: "legacy EIP-155 with a large chain id",
    chain: "evm",
    key: key(5),
    tx: { type: 0, chainId: 11155111, nonce: 65536, to: dest, value: 0n, gasLimit: 21000,
          gasPrice: 1n },
  },
  {
    name: "eip1559 contract call on an unknown chain",
    chain: "evm",
    key: key(6),
    tx: { type: 2, chainId: 424242, nonce: 2, to: "0x55d398326f99059fF775485246999027B3197955",
          value: 0n, gasLimit: 80000, maxPriorityFeePerGas: 0n, maxFeePerGas: 7n,
          data: approve.encodeFunctionData("approve", [dest, 2n ** 256n - 1n]) },
  },
  {
    name: "eip1559 contract creation",
    chain: "evm",
    key: key(7),
    tx: { type: 2, chainId: 31337, nonce: 0, to: null, value: 0n, gasLimit: 100000,
          maxPriorityFeePerGas: 1n, maxFeePerGas: 2000000000n, data: "0x6001600155" },
  },
];

const out = [];
for (const c of cases) {
  const wallet = new Wallet(c.key);
  const unsigned = Transaction.from(c.tx);
  const signed = Transaction.from(await wallet.signTransaction(c.tx));
  out.push({
    name: c.name,
    chain: c.chain,
    key: c.key,
    from: wallet.address,
    unsigned: unsigned.unsignedSerialized,
    signed: signed.serialized,
    hash: signed.hash,
    type: unsigned.type,
    chainId: unsigned.chainId.toString(),
    nonce: unsigned.nonce,
    to: unsigned.to ?? "",
    value: unsigned.value.toString(),
    gasLimit: unsigned.gasLimit.toString(),
    maxFee: (unsigned.type === 2 ? unsigned.maxFeePerGas : unsigned.gasPrice).toString(),
    data: unsigned.data,
  });
}

// A legacy transaction without a chain id (before EIP-155): replayable on
// every chain, so it must be refused.
const preEip155 = Transaction.from({ type: 0, nonce: 0, to: dest, value: 1n, gasLimit: 21000,
                                     gasPrice: 1n });
process.stdout.write(JSON.stringify({ cases: out,
                                      legacyWithoutChainId: preEip155.unsignedSerialized },
                                    null, 1) + "\n");
