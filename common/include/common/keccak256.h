// Keccak-256, Ethereum's hash: the pre-standard padding with domain byte
// 0x01, not SHA3-256. From Crypto++, which packages it (libsodium does not).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrune {

// Returns Keccak-256 of data.
std::array<std::uint8_t, 32> Keccak256(std::span<const std::uint8_t> data);

}  // namespace kestrune
