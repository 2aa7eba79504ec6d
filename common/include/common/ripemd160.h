// RIPEMD-160, half of Bitcoin's HASH160. From Crypto++, which packages it
// (libsodium does not).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrune {

// Returns RIPEMD-160 of data.
std::array<std::uint8_t, 20> Ripemd160(std::span<const std::uint8_t> data);

}  // namespace kestrune
