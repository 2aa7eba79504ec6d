// edwards25519 point operations through libsodium, which speaks RFC 8032
// point encodings. Points are passed as their 32-byte encodings; the affine
// coordinates behind them are the manager's (manager/edwards.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrune::crypto::ed25519 {

using Encoding = std::array<std::uint8_t, 32>;

// Returns the encoding of k·B for the 32-byte big-endian scalar k (no
// clamping, no hashing), or nothing when k is 0 or the result is the
// identity. k must be below 2^255.
std::optional<Encoding> BaseMul(std::span<const std::uint8_t, 32> k);

// Returns the encoding of p + q, or nothing when either is not a valid point.
std::optional<Encoding> Add(const Encoding& p, const Encoding& q);

// Returns the RFC 8032 public key (encoding of a·B, a the clamped first half
// of SHA-512(seed)) of a 32-byte seed.
Encoding SeedPublicKey(std::span<const std::uint8_t, 32> seed);

}  // namespace kestrune::crypto::ed25519
