#include "bitcoin/btc_signer.h"

#include <secp256k1.h>

#include "bitcoin/btc_address.h"
#include "bitcoin/btc_review.h"
#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"

namespace kestrune::signing {

namespace {

constexpr std::uint8_t kSighashAll = 0x01;

}  // namespace

std::optional<BtcSigningKey> BtcSigningKeyOf(const SecureBytes& secret) {
  const secp256k1_context* ctx = SigningContext();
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

BtcHash Bip143Digest(const BtcTransaction& tx, const Bip143Shared& shared, std::size_t i,
                     const std::array<std::uint8_t, 20>& keyHash, std::uint64_t amount) {
  const BtcTxIn& in = tx.inputs[i];
  BtcBytes pre;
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

Outcome<BtcSigned> SignPsbt(const Psbt& psbt, std::span<const BtcSigningKey* const> keys) {
  const secp256k1_context* ctx = SigningContext();
  BtcSigned out{psbt, std::nullopt, {}};
  const Bip143Shared shared = Bip143SharedOf(psbt.unsignedTx);
  for (std::size_t i = 0; i < psbt.inputs.size(); ++i) {
    const BtcSigningKey* key = keys[i];
    if (!key || psbt.inputs[i].final()) continue;
    const auto spent = PsbtSpentOutput(psbt, i);
    const auto hash = spent ? P2wpkhKeyHash(spent->script) : std::nullopt;
    if (!hash || *hash != key->keyHash)
      return Refused{"输入 " + std::to_string(i + 1) + "与私钥不符"};
    const BtcHash digest = Bip143Digest(psbt.unsignedTx, shared, i, key->keyHash, spent->value);

    secp256k1_ecdsa_signature sig;
    // No nonce function given: libsecp256k1's RFC 6979, whose S is always low.
    if (!secp256k1_ecdsa_sign(ctx, &sig, digest.data(), key->secret->data(), nullptr, nullptr)) {
      return Refused{"签名失败"};
    }
    std::array<std::uint8_t, 64> compact;
    secp256k1_ecdsa_signature_serialize_compact(ctx, compact.data(), &sig);
    if (!SignatureOfKey(ctx, digest, *key->secret, compact, -1)) return Refused{"签名自检失败"};
    BtcBytes der(72);
    std::size_t size = der.size();
    secp256k1_ecdsa_signature_serialize_der(ctx, der.data(), &size, &sig);
    der.resize(size);
    der.push_back(kSighashAll);

    PsbtInput& in = out.psbt.inputs[i];
    std::vector<PsbtPair> kept;
    for (PsbtPair& p : in.pairs) {
      const std::uint8_t type = p.key[0];
      if (type == kPsbtInNonWitnessUtxo || type == kPsbtInWitnessUtxo || type == kPsbtProprietary) {
        kept.push_back(std::move(p));
      }
    }
    BtcBytes witness;
    AppendCompactSize(witness, 2);
    AppendLengthPrefixed(witness, der);
    AppendLengthPrefixed(witness, key->publicKey);
    kept.push_back({{kPsbtInFinalScriptWitness}, std::move(witness)});
    in.pairs = std::move(kept);
    in.sighashType.reset();
    in.finalScriptSig.reset();
    in.finalScriptWitness =
        std::vector<BtcBytes>{der, BtcBytes(key->publicKey.begin(), key->publicKey.end())};
  }
  for (const PsbtInput& in : out.psbt.inputs) {
    if (!in.final()) return out;
  }
  BtcTransaction tx = psbt.unsignedTx;
  for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
    const PsbtInput& in = out.psbt.inputs[i];
    if (in.finalScriptSig) tx.inputs[i].scriptSig = *in.finalScriptSig;
    if (in.finalScriptWitness) tx.inputs[i].witness = *in.finalScriptWitness;
  }
  out.tx = WriteBtcTransaction(tx, true);
  out.txid = BtcTxid(tx);
  return out;
}

}  // namespace kestrune::signing
