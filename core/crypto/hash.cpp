/*
 * Hashes whole buffers through libsodium, keeping no state between calls.
 */
#include "crypto/hash.h"

#include <sodium.h>

namespace kestrune::crypto {

std::array<std::uint8_t, 64> Sha512(Bytes data) {
  std::array<std::uint8_t, 64> out;
  crypto_hash_sha512(out.data(), data.data(), data.size());
  return out;
}

std::array<std::uint8_t, 64> HmacSha512(Bytes key, Bytes data) {
  std::array<std::uint8_t, 64> out;
  // The multi-part calls are needed because one-shot crypto_auth_hmacsha512 takes only 32-byte
  // keys.
  crypto_auth_hmacsha512_state st;
  crypto_auth_hmacsha512_init(&st, key.data(), key.size());
  crypto_auth_hmacsha512_update(&st, data.data(), data.size());
  crypto_auth_hmacsha512_final(&st, out.data());
  // The state holds key-derived data, and a plain memset could be optimised away.
  sodium_memzero(&st, sizeof st);
  return out;
}

}  // namespace kestrune::crypto
