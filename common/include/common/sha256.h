// SHA-256, from libsodium: addresses (Bitcoin, Tron), Base58Check checksums,
// transaction ids.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrune {

// Returns SHA-256 of data.
std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> data);

}  // namespace kestrune
