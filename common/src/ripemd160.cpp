/*
 * Computes RIPEMD-160 through Crypto++ with a new hash object per call, so calls share no state.
 */
#include "common/ripemd160.h"

#include <crypto++/ripemd.h>

namespace kestrune {

std::array<std::uint8_t, 20> Ripemd160(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 20> out;
  CryptoPP::RIPEMD160 h;
  h.CalculateDigest(out.data(), data.data(), data.size());
  return out;
}

}  // namespace kestrune
