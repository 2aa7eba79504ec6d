// The check of one signed Bitcoin line against the line it was made from,
// with @scure/btc-signer: the transaction is unchanged; every input the line
// finalized carries a signature that verifies under BIP 143 (noble's
// secp256k1, low S, DER + SIGHASH_ALL) with a public key whose P2WPKH
// script is the one the input spends; inputs left open are untouched; and
// once every input is final, "tx" and "txid" are the extracted transaction.
// Shared by the batch check and the practice kit's check.
import * as btc from "@scure/btc-signer";
import { secp256k1 } from "@noble/curves/secp256k1.js";
import { hex } from "./psbt_maker.mjs";

const opts = { allowUnknownOutputs: true };

// Returns {fault, signed, open}: what is wrong with signed (the parsed
// output line) for unsigned (the parsed input line) or "" when it checks,
// the count of inputs signed and of inputs left for another signer.
export const bitcoinLineCheck = (unsigned, signed) => {
  const before = btc.Transaction.fromPSBT(Buffer.from(unsigned.psbt, "base64"), opts);
  const tx = btc.Transaction.fromPSBT(Buffer.from(signed.psbt, "base64"), opts);
  const result = (fault, count = 0, open = 0) => ({ fault, signed: count, open });
  if (tx.id !== before.id) return result("the transaction changed");
  let count = 0, open = 0;
  for (let i = 0; i < tx.inputsLength; i++) {
    const input = tx.getInput(i);
    const spent = input.witnessUtxo ?? input.nonWitnessUtxo.outputs[input.index];
    const w = input.finalScriptWitness;
    if (!w) {
      if (input.partialSig) return result(`input ${i} half signed`);
      open++;
      continue;
    }
    if (w.length !== 2) return result(`input ${i} witness of ${w.length} items`);
    const [sig, pub] = w;
    if (!Buffer.from(btc.p2wpkh(pub).script).equals(Buffer.from(spent.script)))
      return result(`input ${i} public key is not the spent output's`);
    if (sig[sig.length - 1] !== btc.SigHash.ALL) return result(`input ${i} sighash byte`);
    const scriptCode = btc.OutScript.encode({ type: "pkh", hash: spent.script.subarray(2) });
    const digest = tx.preimageWitnessV0(i, scriptCode, btc.SigHash.ALL, spent.amount);
    if (!secp256k1.verify(sig.subarray(0, -1), digest, pub, { prehash: false, format: "der", lowS: true }))
      return result(`input ${i} signature does not verify under BIP 143`);
    count++;
  }
  if (open === 0) {
    if (hex(tx.extract()) !== signed.tx) return result("tx is not the extracted transaction");
    if (tx.id !== signed.txid) return result("txid");
  } else if (signed.tx !== undefined || signed.txid !== undefined) {
    return result("tx before every input is final");
  }
  return result("", count, open);
};
