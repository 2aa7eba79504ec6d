// BLAKE3 in its default hash mode (no key, no derivation context), 32-byte
// output, for inputs of any length.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrune::crypto {

// Returns the 32-byte BLAKE3 digest of data. Cannot fail.
std::array<std::uint8_t, 32> Blake3(std::span<const std::uint8_t> data);

}  // namespace kestrune::crypto
