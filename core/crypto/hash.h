// The SHA-512 hashes only the key derivation needs, thin calls into
// libsodium. SHA-256, Keccak-256 and RIPEMD-160 live in common/ (sha256.h,
// keccak256.h, ripemd160.h), shared with the signing layer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrune::crypto {

using Bytes = std::span<const std::uint8_t>;

// Returns SHA-512 of data.
std::array<std::uint8_t, 64> Sha512(Bytes data);
// Returns HMAC-SHA-512 of data under key (any key length).
std::array<std::uint8_t, 64> HmacSha512(Bytes key, Bytes data);

}  // namespace kestrune::crypto
