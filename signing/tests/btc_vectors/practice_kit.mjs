// What the practice kit takes from @scure/btc-signer: its Bitcoin line, a
// PSBT v0 spending a made-up previous transaction that paid two of the
// wallet's P2WPKH addresses (both UTXO forms on each input, as Bitcoin
// Core's walletcreatefundedpsbt writes them), to an address nobody holds a
// key for, with change back to the wallet. Everything is fixed.
import * as btc from "@scure/btc-signer";
import { sha256 } from "@noble/hashes/sha2.js";
import { makePsbt, networks, prevTx } from "./psbt_maker.mjs";

const scriptOf = (address, chain) =>
  btc.OutScript.encode(btc.Address(networks[chain]).decode(address));

// Returns the Bitcoin batch lines (objects) for the wallet's records
// [{chain, address}]: one btc--1 line.
export const bitcoinLines = (records) => {
  const chain = "btc--1";
  const [a, b] = records.filter((r) => r.chain === chain).map((r) => r.address);
  const prev = prevTx("kestrune practice", [[scriptOf(a, chain), 1500000n], [scriptOf(b, chain), 250000n]]);
  const payee = btc.Address(networks[chain]).encode(
    { type: "wpkh", hash: sha256(new TextEncoder().encode("kestrune practice payee btc")).slice(0, 20) });
  const psbt = makePsbt(chain,
    [{ prev, index: 0, witness: true, full: true }, { prev, index: 1, witness: true, full: true }],
    [[payee, 1200000n], [b, 548000n]]);
  return [{ chain, psbt: psbt.toString("base64") }];
};
