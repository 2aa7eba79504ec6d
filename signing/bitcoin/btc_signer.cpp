/*
 * Turns the wallet's keys and a reviewed PSBT into finalized P2WPKH inputs. SignPsbt computes the
 * shared BIP 143 hashes once, lets SignInput work on separate inputs in parallel, and reports a
 * refusal before anything is written. WriteSignedPsbt then rebuilds the PSBT around the new
 * signatures, and the network transaction is assembled only if no input is left open. The keys are
 * borrowed by pointer, so they and the secrets behind them must live until SignPsbt returns.
 */
#include "bitcoin/btc_signer.h"

#include <secp256k1.h>

#include <variant>

#include "bitcoin/btc_address.h"
#include "bitcoin/btc_review.h"
#include "shared/parallel.h"
#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"

namespace kestrune::signing {

namespace {

constexpr std::uint8_t kSighashAll = 0x01;

}  // namespace

std::optional<BtcSigningKey> BtcSigningKeyOf(const SecureBytes& secret) {
  const secp256k1_context* ctx = SigningContext();
  // The length is tested first because libsecp256k1 reads 32 bytes from the pointer whatever the
  // container holds. Zero and values at or above the curve order fail the second test.
  if (secret.size() != 32 || !secp256k1_ec_seckey_verify(ctx, secret.data())) return std::nullopt;
  BtcSigningKey key;
  key.secret = &secret;
  secp256k1_pubkey parsed;
  if (!secp256k1_ec_pubkey_create(ctx, &parsed, secret.data())) return std::nullopt;
  std::size_t size = key.publicKey.size();
  secp256k1_ec_pubkey_serialize(ctx, key.publicKey.data(), &size, &parsed, SECP256K1_EC_COMPRESSED);
  key.keyHash = Hash160(key.publicKey);
  return key;
}

// Hashes the outpoints, sequences and outputs of the whole transaction. Doing this per input would
// make the hashing grow with the square of the input count. The result holds for this exact
// transaction: a change to any input's outpoint or sequence, or to any output, makes it stale.
Bip143Shared Bip143SharedOf(const BtcTransaction& tx) {
  BtcBytes prevouts, sequences, outputs;
  for (const BtcTxIn& in : tx.inputs) {
    prevouts.insert(prevouts.end(), in.prevTxid.begin(), in.prevTxid.end());
    AppendUint(prevouts, in.prevIndex, 4);
    AppendUint(sequences, in.sequence, 4);
  }
  for (const BtcTxOut& o : tx.outputs) {
    AppendUint(outputs, o.value, 8);
    AppendLengthPrefixed(outputs, o.script);
  }
  return {DoubleSha256(prevouts), DoubleSha256(sequences), DoubleSha256(outputs)};
}

// Builds the BIP 143 preimage in its fixed field order and hashes it twice. The amount is part of
// it, so a signature made for a wrong amount does not verify on the network.
BtcHash Bip143Digest(const BtcTransaction& tx, const Bip143Shared& shared, std::size_t i,
                     const std::array<std::uint8_t, 20>& keyHash, std::uint64_t amount) {
  const BtcTxIn& in = tx.inputs[i];
  BtcBytes pre;
  // The terms follow the fields below and add up to 182 bytes; 36 is txid plus index, and 26 is
  // the script code with its length byte (0x19 = 25).
  pre.reserve(4 + 32 + 32 + 36 + 26 + 8 + 4 + 32 + 4 + 4);
  AppendUint(pre, tx.version, 4);
  pre.insert(pre.end(), shared.prevouts.begin(), shared.prevouts.end());
  pre.insert(pre.end(), shared.sequences.begin(), shared.sequences.end());
  pre.insert(pre.end(), in.prevTxid.begin(), in.prevTxid.end());
  AppendUint(pre, in.prevIndex, 4);
  // The script code of P2WPKH: the P2PKH script of the key hash.
  pre.insert(pre.end(), {0x19, 0x76, 0xA9, 0x14});
  pre.insert(pre.end(), keyHash.begin(), keyHash.end());
  pre.insert(pre.end(), {0x88, 0xAC});
  AppendUint(pre, amount, 8);
  AppendUint(pre, in.sequence, 4);
  pre.insert(pre.end(), shared.outputs.begin(), shared.outputs.end());
  AppendUint(pre, tx.lockTime, 4);
  AppendUint(pre, kSighashAll, 4);
  return DoubleSha256(pre);
}

namespace {

// Signs input i of psbt with key: returns its signature (DER, then the
// sighash byte), or why not.
std::variant<BtcBytes, Refused> SignInput(const Psbt& psbt, const Bip143Shared& shared,
                                          std::size_t i, const BtcSigningKey& key) {
  const secp256k1_context* ctx = SigningContext();
  const auto spent = PsbtSpentOutput(psbt, i);
  const auto hash = spent ? P2wpkhKeyHash(spent->script) : std::nullopt;
  // Compares the key with the script being spent even though the caller chose the key by input, so
  // a misplaced entry in keys is refused instead of giving a useless signature. A hash present
  // also means that spent is set, which the next line relies on.
  if (!hash || *hash != key.keyHash) return Refused{"输入 " + std::to_string(i + 1) + "与私钥不符"};
  const BtcHash digest = Bip143Digest(psbt.unsignedTx, shared, i, key.keyHash, spent->value);

  secp256k1_ecdsa_signature sig;
  // No nonce function given: libsecp256k1's RFC 6979, whose S is always low.
  if (!secp256k1_ecdsa_sign(ctx, &sig, digest.data(), key.secret->data(), nullptr, nullptr)) {
    return Refused{"签名失败"};
  }
  std::array<std::uint8_t, 64> compact;
  secp256k1_ecdsa_signature_serialize_compact(ctx, compact.data(), &sig);
  // Verifies the signature just made before it leaves this function, so a faulty computation ends
  // in a refusal. An ordinary ECDSA signature has no recovery id, hence -1.
  if (!SignatureOfKey(ctx, digest, *key.secret, compact, -1)) return Refused{"签名自检失败"};
  // 72 bytes is the largest DER form: a 2-byte header and two integers of 2 + 33 bytes. The
  // serializer sets size to the length used, and the buffer is cut to it before the sighash byte
  // is added.
  BtcBytes der(72);
  std::size_t size = der.size();
  secp256k1_ecdsa_signature_serialize_der(ctx, der.data(), &size, &sig);
  der.resize(size);
  der.push_back(kSighashAll);
  return der;
}

// The input's witness stack once signed: [signature, public key].
std::vector<BtcBytes> WitnessOf(const BtcBytes& signature, const BtcSigningKey& key) {
  return {signature, BtcBytes(key.publicKey.begin(), key.publicKey.end())};
}

// Writes psbt with each signed input finalized, as a finalizer leaves it: its
// UTXO and proprietary pairs kept, then final_scriptwitness; its other pairs
// gone. Written from the unsigned PSBT, which is not copied.
BtcBytes WriteSignedPsbt(const Psbt& psbt, std::span<const std::optional<BtcBytes>> signatures,
                         std::span<const BtcSigningKey* const> keys) {
  // The PSBT magic: "psbt" and the separator 0xFF.
  BtcBytes out = {'p', 's', 'b', 't', 0xFF};
  const auto pair = [&out](std::span<const std::uint8_t> key, std::span<const std::uint8_t> value) {
    AppendLengthPrefixed(out, key);
    AppendLengthPrefixed(out, value);
  };
  for (const PsbtPair& p : psbt.global) pair(p.key, p.value);
  // A zero byte, read as a key of length 0, ends each map; without it the next map's pairs would
  // be taken as part of this one.
  out.push_back(0x00);
  for (std::size_t i = 0; i < psbt.inputs.size(); ++i) {
    const std::optional<BtcBytes>& signature = signatures[i];
    for (const PsbtPair& p : psbt.inputs[i].pairs) {
      // Reads the type from the key's first byte, so a pair's key must not be empty. An input
      // without a new signature keeps all its pairs, whatever their type.
      const std::uint8_t type = p.key[0];
      if (!signature || type == kPsbtInNonWitnessUtxo || type == kPsbtInWitnessUtxo ||
          type == kPsbtProprietary) {
        pair(p.key, p.value);
      }
    }
    if (signature) {
      // The value is itself a serialized witness stack: the item count, then each item with its
      // length. A 72-byte signature and a 33-byte key give 1 + 1 + 72 + 1 + 33 = 108 bytes.
      BtcBytes witness;
      AppendCompactSize(witness, 2);
      AppendLengthPrefixed(witness, *signature);
      AppendLengthPrefixed(witness, keys[i]->publicKey);
      pair(std::array<std::uint8_t, 1>{kPsbtInFinalScriptWitness}, witness);
    }
    out.push_back(0x00);
  }
  for (const PsbtOutput& o : psbt.outputs) {
    for (const PsbtPair& p : o.pairs) pair(p.key, p.value);
    out.push_back(0x00);
  }
  return out;
}

}  // namespace

Outcome<BtcSigned> SignPsbt(const Psbt& psbt, std::span<const BtcSigningKey* const> keys,
                            std::size_t threads) {
  const Bip143Shared shared = Bip143SharedOf(psbt.unsignedTx);
  // Each input is signed on its own, into its own entry; the first refusal
  // by input order is the one said.
  std::vector<std::optional<BtcBytes>> signatures(psbt.inputs.size());
  std::vector<std::optional<Refused>> refusals(psbt.inputs.size());
  ForEachIndexInParallel(psbt.inputs.size(), threads, [&](std::size_t i) {
    // Skipped inputs leave both of their entries empty; WriteSignedPsbt takes that as "copy
    // unchanged".
    if (!keys[i] || psbt.inputs[i].final()) return;
    auto signed_ = SignInput(psbt, shared, i, *keys[i]);
    if (auto* refused = std::get_if<Refused>(&signed_)) {
      refusals[i] = std::move(*refused);
    } else {
      signatures[i] = std::move(std::get<BtcBytes>(signed_));
    }
  });
  for (std::optional<Refused>& refused : refusals) {
    if (refused) return std::move(*refused);
  }
  BtcSigned out;
  out.psbt = WriteSignedPsbt(psbt, signatures, keys);
  // One input neither signed here nor final already is enough to return the PSBT alone, with tx
  // unset. With two inputs and a key for one, the other holder can still sign the PSBT returned.
  for (std::size_t i = 0; i < psbt.inputs.size(); ++i) {
    if (!signatures[i] && !psbt.inputs[i].final()) return out;
  }
  BtcTransaction tx = psbt.unsignedTx;
  for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
    const PsbtInput& in = psbt.inputs[i];
    if (signatures[i]) {
      tx.inputs[i].witness = WitnessOf(*signatures[i], *keys[i]);
      continue;
    }
    // An input finalized earlier may carry a scriptSig, a witness or both, so each is copied on
    // its own.
    if (in.finalScriptSig) tx.inputs[i].scriptSig = *in.finalScriptSig;
    if (in.finalScriptWitness) tx.inputs[i].witness = *in.finalScriptWitness;
  }
  out.tx = WriteBtcTransaction(tx, true);
  // Taken after the scriptSigs are filled in, because the id covers them but not the witnesses.
  out.txid = BtcTxid(tx);
  return out;
}

}  // namespace kestrune::signing
