/*
 * Wraps libsodium's edwards25519 calls, turning their error codes into empty results and wiping
 * local copies of secret scalars and keys.
 */
#include "crypto/ed25519.h"

#include <sodium.h>

#include <algorithm>

namespace kestrune::crypto::ed25519 {

std::optional<Encoding> BaseMul(std::span<const std::uint8_t, 32> k) {
  std::uint8_t le[32];
  // libsodium takes scalars little-endian, while k is big-endian.
  std::reverse_copy(k.begin(), k.end(), le);
  Encoding out;
  const int rc = crypto_scalarmult_ed25519_base_noclamp(out.data(), le);
  // Wiped before rc is tested, so the failure path clears it too.
  sodium_memzero(le, sizeof le);
  if (rc != 0) return std::nullopt;
  return out;
}

std::optional<Encoding> Add(const Encoding& p, const Encoding& q) {
  Encoding out;
  if (crypto_core_ed25519_add(out.data(), p.data(), q.data()) != 0) return std::nullopt;
  return out;
}

Encoding SeedPublicKey(std::span<const std::uint8_t, 32> seed) {
  Encoding pk;
  std::uint8_t sk[crypto_sign_SECRETKEYBYTES];
  // The call also fills sk, which contains the seed.
  crypto_sign_seed_keypair(pk.data(), sk, seed.data());
  sodium_memzero(sk, sizeof sk);
  return pk;
}

}  // namespace kestrune::crypto::ed25519
