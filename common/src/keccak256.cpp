/*
 * Computes Keccak-256 through Crypto++ with the original Keccak padding, so digests differ from
 * those of SHA3-256.
 */
#include "common/keccak256.h"

#include <crypto++/keccak.h>

namespace kestrune {

std::array<std::uint8_t, 32> Keccak256(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 32> out;
  CryptoPP::Keccak_256 h;
  h.CalculateDigest(out.data(), data.data(), data.size());
  return out;
}

}  // namespace kestrune
