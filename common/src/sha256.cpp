/*
 * Hashes in one libsodium call; callers hashing secrets must wipe the returned array themselves.
 */
#include "common/sha256.h"

#include <sodium.h>

namespace kestrune {

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 32> out;
  crypto_hash_sha256(out.data(), data.data(), data.size());
  return out;
}

}  // namespace kestrune
