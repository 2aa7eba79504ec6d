// What the practice kit takes from ethers: the three parties' mnemonics,
// made from a public seed text, and its EVM lines (EIP-1559 native
// transfers, each on the chain its tag names, to an address nobody holds a
// key for). Everything is fixed: the same wallet gives the same lines.
import { Mnemonic, Transaction, getAddress, sha256, toUtf8Bytes } from "ethers";

// Returns party n's 24-word BIP39 mnemonic: the entropy is SHA-256 of
// "SEED party n", so anyone can make the kit's mnemonics again.
export const practiceMnemonic = (seed, n) =>
  Mnemonic.fromEntropy(sha256(toUtf8Bytes(`${seed} party ${n}`))).phrase;

// The chain id each EVM tag of the practice wallet names.
const chainIds = { "evm-bsc": 56n, "evm-polygon": 137n };

// Returns the EVM batch lines (objects) for the wallet's records
// [{chain, address}]: one transfer from the first address of each tag in
// chainIds.
export const evmLines = (records) => {
  const payee = getAddress("0x" + sha256(toUtf8Bytes("kestrune practice payee evm")).slice(-40));
  return Object.entries(chainIds).map(([chain, chainId], i) => {
    const from = records.find((r) => r.chain === chain).address;
    const tx = Transaction.from({
      type: 2, chainId, nonce: 3 + i, to: payee, value: 5n * 10n ** 16n, gasLimit: 21000n,
      maxPriorityFeePerGas: 10n ** 9n, maxFeePerGas: 5n * 10n ** 9n });
    return { chain, from, tx: tx.unsignedSerialized };
  });
};
