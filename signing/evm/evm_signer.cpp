/*
 * Signs the digest of a parsed transaction and assembles the raw bytes to broadcast. The fields
 * before the signature are copied as they were read, then v, r and s are appended and the whole is
 * hashed. The signature is checked against the key before any output is built.
 */
#include "evm/evm_signer.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include "common/keccak256.h"
#include "evm/rlp.h"
#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"

namespace kestrune::signing {

namespace {

// Big-endian bytes of v, no leading zero byte.
std::vector<std::uint8_t> BigEndian(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  // Zero gives an empty vector, which is how RLP writes the integer 0, so a recovery id of 0 needs
  // no special case.
  for (; v != 0; v >>= 8) out.insert(out.begin(), static_cast<std::uint8_t>(v & 0xFF));
  return out;
}

}  // namespace

std::optional<EvmSigningKey> EvmSigningKeyOf(const SecureBytes& secret) {
  // Runs first because it also checks the length; the libsecp256k1 call below reads 32 bytes from
  // the secret whatever its size.
  const auto address = EvmAddressOfKey(secret);
  if (!address) return std::nullopt;
  EvmSigningKey key;
  key.secret = &secret;
  key.address = *address;
  if (!secp256k1_ec_pubkey_create(SigningContext(), &key.publicKey, secret.data())) {
    return std::nullopt;
  }
  return key;
}

Outcome<EvmSigned> SignEvmTransaction(const EvmTransaction& tx, const EvmSigningKey& key) {
  const secp256k1_context* ctx = SigningContext();
  const auto digest = EvmSigningDigest(tx);
  secp256k1_ecdsa_recoverable_signature sig;
  // No nonce function given: libsecp256k1's RFC 6979, whose S is always low.
  if (!secp256k1_ecdsa_sign_recoverable(ctx, &sig, digest.data(), key.secret->data(), nullptr,
                                        nullptr)) {
    return Refused{"签名失败"};
  }
  std::uint8_t compact[64];
  int recid = 0;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact, &recid, &sig);

  // The check: the signature and its recovery id are the key's.
  if (!SignatureOfKey(ctx, digest, *key.secret, std::span<const std::uint8_t, 64>(compact, 64),
                      recid)) {
    return Refused{"签名自检失败"};
  }

  // yParity (typed) or EIP-155's v = 2·chainId + 35 + recid (legacy).
  const std::vector<std::uint8_t> v =
      tx.kind == EvmTxKind::kLegacy ? BigEndian(tx.chainId * 2 + 35 + static_cast<unsigned>(recid))
                                    : BigEndian(static_cast<unsigned>(recid));
  // Holds v, r and s in that order. For a legacy transaction on chain 56 with recovery id 1, v is
  // 2·56 + 35 + 1 = 148; a typed one would carry just 1.
  std::vector<std::uint8_t> tail;
  AppendRlpString(tail, v);
  AppendRlpString(tail, RlpScalar(ByteView(compact, 32)));
  AppendRlpString(tail, RlpScalar(ByteView(compact + 32, 32)));

  EvmSigned out;
  // The type byte stands before the RLP list and is not counted in its length; a legacy
  // transaction has none.
  if (tx.kind == EvmTxKind::kAccessList) out.raw.push_back(0x01);
  if (tx.kind == EvmTxKind::kDynamicFee) out.raw.push_back(0x02);
  // The prefix states the payload length, so the tail has to be complete before it is written.
  AppendRlpListPrefix(out.raw, tx.keptFields.size() + tail.size());
  out.raw.insert(out.raw.end(), tx.keptFields.begin(), tx.keptFields.end());
  out.raw.insert(out.raw.end(), tail.begin(), tail.end());
  out.hash = Keccak256(out.raw);
  return out;
}

}  // namespace kestrune::signing
