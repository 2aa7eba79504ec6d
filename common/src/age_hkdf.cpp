#include "common/age_hkdf.h"

#include <sodium.h>

namespace kestrune::age {

// The libsodium of Debian 12 (1.0.18) has HMAC-SHA-256 but not HKDF (added in
// 1.0.19), so the construction is written here on its HMAC. One expand block
// is enough for the 32 bytes every age key takes.
SecureBytes Hkdf32(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                   std::string_view info) {
  // An empty salt stands for HashLen zero bytes (and an empty span may have
  // no data pointer, which libsodium's key argument must not be).
  static constexpr std::uint8_t kZeroSalt[crypto_auth_hmacsha256_BYTES] = {};
  if (salt.empty()) salt = kZeroSalt;
  SecureBytes prk(crypto_auth_hmacsha256_BYTES);
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, salt.data(), salt.size());
  crypto_auth_hmacsha256_update(&state, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&state, prk.data());

  SecureBytes okm(crypto_auth_hmacsha256_BYTES);
  const std::uint8_t counter = 1;
  crypto_auth_hmacsha256_init(&state, prk.data(), prk.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(info.data()),
                                info.size());
  crypto_auth_hmacsha256_update(&state, &counter, 1);
  crypto_auth_hmacsha256_final(&state, okm.data());
  sodium_memzero(&state, sizeof state);
  return okm;
}

}  // namespace kestrune::age
