/*
 * Turns a 32-byte secret into a reusable signing key, then signs a transaction's txId with it into
 * 65 bytes. TronSigningKeyOf comes first, and the key it returns points at the caller's secret,
 * which SignTronTransaction reads twice: to sign and to check the result.
 */
#include "tron/tron_signer.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"
#include "tron/tron_address.h"

namespace kestrune::signing {

std::optional<TronSigningKey> TronSigningKeyOf(const SecureBytes& secret) {
  // Checked before data() is passed on, since libsecp256k1 reads 32 bytes whatever the container
  // holds.
  if (secret.size() != 32) return std::nullopt;
  TronSigningKey key;
  key.secret = &secret;
  if (!secp256k1_ec_pubkey_create(SigningContext(), &key.publicKey, secret.data())) {
    return std::nullopt;
  }
  key.address = TronAddressOfPublicKey(key.publicKey);
  return key;
}

Outcome<std::array<std::uint8_t, 65>> SignTronTransaction(const TronTransaction& tx,
                                                          const TronSigningKey& key) {
  const secp256k1_context* ctx = SigningContext();
  secp256k1_ecdsa_recoverable_signature sig;
  // No nonce function given: libsecp256k1's RFC 6979, whose S is always low.
  if (!secp256k1_ecdsa_sign_recoverable(ctx, &sig, tx.txId.data(), key.secret->data(), nullptr,
                                        nullptr)) {
    return Refused{"签名失败"};
  }
  std::array<std::uint8_t, 65> out;
  int recid = 0;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, out.data(), &recid, &sig);
  // The check: the signature and its recovery id are the key's.
  if (!SignatureOfKey(ctx, tx.txId, *key.secret, std::span(out).first<64>(), recid)) {
    return Refused{"签名自检失败"};
  }
  // Added after the check, which takes the bare recovery id: id 1 gives v = 28.
  out[64] = static_cast<std::uint8_t>(27 + recid);
  return out;
}

}  // namespace kestrune::signing
