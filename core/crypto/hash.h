// Hash functions of the recovery core, each a thin call into a packaged
// library: SHA-2 and HMAC-SHA-512 from libsodium; Keccak-256 (the
// pre-standard padding with domain byte 0x01, not SHA3-256) and RIPEMD-160
// from Crypto++, which packages both (libsodium has neither).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrune::crypto {

using Bytes = std::span<const std::uint8_t>;

// Returns SHA-256 of data.
std::array<std::uint8_t, 32> Sha256(Bytes data);
// Returns SHA-512 of data.
std::array<std::uint8_t, 64> Sha512(Bytes data);
// Returns HMAC-SHA-512 of data under key (any key length).
std::array<std::uint8_t, 64> HmacSha512(Bytes key, Bytes data);
// Returns Keccak-256 of data (Ethereum's hash).
std::array<std::uint8_t, 32> Keccak256(Bytes data);
// Returns RIPEMD-160 of data.
std::array<std::uint8_t, 20> Ripemd160(Bytes data);

}  // namespace kestrune::crypto
