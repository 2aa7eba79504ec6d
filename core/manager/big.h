// Scalars: unsigned big integers (GMP), their byte forms and the group orders.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <span>

#include "common/secure.h"

namespace kestrune::manager {

using Scalar = mpz_class;

// Writes the magnitude of v into out: big-endian, right-aligned, zero bytes
// in front. Returns false, leaving out unchanged, when the magnitude needs
// more bytes than out holds.
bool WriteBigEndian(const Scalar& v, std::span<std::uint8_t> out);

// Returns the minimal big-endian bytes of v (v >= 0), left-padded with zero
// bytes to 32 bytes; a value needing 32 or more bytes is returned uncut.
// Zero gives 32 zero bytes.
SecureBytes BigIntTo32Bytes(const Scalar& v);

// Returns bytes read as a big-endian unsigned integer.
Scalar ScalarFromBytes(std::span<const std::uint8_t> bytes);

// Returns the least non-negative residue of v modulo m (m > 0).
Scalar Mod(const Scalar& v, const Scalar& m);

// The order n of the secp256k1 base point and the prime order l of the
// Ed25519 base point.
const Scalar& SecpOrder();
const Scalar& EdOrder();

// The constant zero scalar.
const Scalar& Zero();

}  // namespace kestrune::manager
