// secp256k1 point operations through libsecp256k1. Points are passed as
// 64 bytes X ‖ Y: the affine coordinates, each 32 bytes big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrune::crypto::secp256k1 {

using PointXY = std::array<std::uint8_t, 64>;

// Returns a·G for the 32-byte big-endian scalar a, or nothing when a is 0
// or not below the group order n.
std::optional<PointXY> BaseMul(std::span<const std::uint8_t, 32> a);

// Returns p + q, or nothing when either is not a curve point or the sum is
// the point at infinity.
std::optional<PointXY> Add(const PointXY& p, const PointXY& q);

}  // namespace kestrune::crypto::secp256k1
