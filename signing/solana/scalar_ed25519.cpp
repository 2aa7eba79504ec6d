#include "solana/scalar_ed25519.h"

#include <sodium.h>

#include <algorithm>
#include <string_view>

namespace kestrune::signing {

namespace {

// The nonce key's domain: r = SHA-512(tag ‖ a ‖ M) mod ℓ, so no other use
// of the same hash over the secret can give the same nonce.
constexpr std::string_view kNonceTag = "kestrune/solana/scalar-ed25519/nonce/v1";

// ℓ, little-endian.
constexpr std::uint8_t kOrderLe[32] = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

// The scalar little-endian, in a wiping buffer, when 0 < a < ℓ.
std::optional<SecureBytes> LittleEndianScalar(const SecureBytes& scalar) {
  if (scalar.size() != 32) return std::nullopt;
  SecureBytes le(scalar.rbegin(), scalar.rend());
  if (sodium_is_zero(le.data(), le.size())) return std::nullopt;
  // sodium_compare is constant-time and reads little-endian numbers.
  if (sodium_compare(le.data(), kOrderLe, 32) >= 0) return std::nullopt;
  return le;
}

}  // namespace

std::optional<Ed25519PublicKey> ScalarPublicKey(const SecureBytes& scalar) {
  const auto a = LittleEndianScalar(scalar);
  if (!a) return std::nullopt;
  Ed25519PublicKey pub;
  if (crypto_scalarmult_ed25519_base_noclamp(pub.data(), a->data()) != 0) return std::nullopt;
  return pub;
}

std::optional<Ed25519Signature> SignWithScalar(const SecureBytes& scalar,
                                               std::span<const std::uint8_t> message) {
  const auto a = LittleEndianScalar(scalar);
  if (!a) return std::nullopt;
  Ed25519PublicKey pub;
  if (crypto_scalarmult_ed25519_base_noclamp(pub.data(), a->data()) != 0) return std::nullopt;

  // The secret intermediates (the nonce's hash and the nonce) live in
  // wiping buffers.
  SecureBytes wide(64), r(32), ka(32);
  crypto_hash_sha512_state st;
  crypto_hash_sha512_init(&st);
  crypto_hash_sha512_update(&st, reinterpret_cast<const unsigned char*>(kNonceTag.data()),
                            kNonceTag.size());
  crypto_hash_sha512_update(&st, a->data(), a->size());
  crypto_hash_sha512_update(&st, message.data(), message.size());
  crypto_hash_sha512_final(&st, wide.data());
  sodium_memzero(&st, sizeof st);
  crypto_core_ed25519_scalar_reduce(r.data(), wide.data());

  Ed25519Signature sig;
  if (crypto_scalarmult_ed25519_base_noclamp(sig.data(), r.data()) != 0) return std::nullopt;
  // k = SHA-512(R ‖ A ‖ M) mod ℓ; S = r + k·a mod ℓ.
  std::uint8_t kWide[64], k[32];
  crypto_hash_sha512_init(&st);
  crypto_hash_sha512_update(&st, sig.data(), 32);
  crypto_hash_sha512_update(&st, pub.data(), pub.size());
  crypto_hash_sha512_update(&st, message.data(), message.size());
  crypto_hash_sha512_final(&st, kWide);
  crypto_core_ed25519_scalar_reduce(k, kWide);
  crypto_core_ed25519_scalar_mul(ka.data(), k, a->data());
  crypto_core_ed25519_scalar_add(sig.data() + 32, r.data(), ka.data());

  if (crypto_sign_verify_detached(sig.data(), message.data(), message.size(), pub.data()) != 0) {
    return std::nullopt;
  }
  return sig;
}

}  // namespace kestrune::signing
