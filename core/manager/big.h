// Scalars: unsigned big integers (GMP) and their 32-byte form.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <span>

#include "common/secure.h"

namespace kestrune::manager {

using Scalar = mpz_class;

// Returns the minimal big-endian bytes of v (v >= 0), left-padded with zero
// bytes to 32 bytes; a value needing 32 or more bytes is returned uncut.
// Zero gives 32 zero bytes.
SecureBytes BigIntTo32Bytes(const Scalar& v);

// Returns the minimal big-endian bytes of v (v >= 0); zero gives none.
SecureBytes MinimalBytes(const Scalar& v);

// Returns bytes read as a big-endian unsigned integer.
Scalar ScalarFromBytes(std::span<const std::uint8_t> bytes);

// The order n of the secp256k1 base point and the prime order l of the
// Ed25519 base point.
const Scalar& SecpOrder();
const Scalar& EdOrder();

// The constant zero scalar.
const Scalar& Zero();

// Throws std::bad_alloc when, on this thread since the last check, the heap
// could not serve a big-number allocation (it was served from a reserve, so
// every number is still sound). Called by the core between its steps.
void CheckBigNumberMemory();

// Forgets such a shortage on this thread; for the start of an entry point.
void ClearBigNumberMemoryMark() noexcept;

}  // namespace kestrune::manager
