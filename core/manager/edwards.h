// edwards25519 field arithmetic behind RFC 8032 point encodings: the field
// constants, and the affine coordinates that an encoding leaves implicit
// (libsodium works on encodings only).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "crypto/ed25519.h"
#include "manager/big.h"

namespace kestrune::manager {

// The field prime p = 2^255 - 19.
const Scalar& EdPrime();
// The curve constant d = -121665/121666 mod p.
const Scalar& EdD();

// Returns the encoding of the affine point (x, y); x and y must be below p.
crypto::ed25519::Encoding EdEncode(const Scalar& x, const Scalar& y);

// Returns the affine coordinates (x, y) of an encoding, or nothing when it
// encodes no curve point (y not below p, or no square root for x).
std::optional<std::pair<Scalar, Scalar>> EdDecode(const crypto::ed25519::Encoding& enc);

// Returns the affine x (big-endian) of the sum e3 = e1 + e2 of two points
// without a square root, from the first point's affine x (big-endian) and
// the encodings e1, e2, e3; or nothing when a denominator vanishes or the x
// found disagrees with e3's sign bit (the caller then decodes e3).
std::optional<std::array<std::uint8_t, 32>> EdSumX(const std::array<std::uint8_t, 32>& x1,
                                                   const crypto::ed25519::Encoding& e1,
                                                   const crypto::ed25519::Encoding& e2,
                                                   const crypto::ed25519::Encoding& e3);

}  // namespace kestrune::manager
