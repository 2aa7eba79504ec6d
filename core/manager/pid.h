// Party identifiers: the x coordinate under which a party's share enters
// the share combination, derived from the share's secp256k1 public key.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/secp256k1.h"
#include "derr/result.h"
#include "manager/big.h"

namespace kestrune::manager {

// Returns d·G for a secp256k1 private key d given as bytes, after the strict
// key tests in this order: d is 32 bytes long, below n, above 0, and its
// public key is computable. Fails with a lower-layer error whose text is
// "invalid private key, length is not 32 bytes", "invalid private key, >=N",
// "invalid private key, zero or negative" or "invalid private key".
Result<crypto::secp256k1::PointXY> strictEcdsaPublicKey(std::span<const std::uint8_t> d);

// Returns the party identifier of the share value xi (any non-negative
// value), or ErrGenNewPartyIdKey when xi is 0 or not below n.
Result<Scalar> genNewPartyIdKey(const Scalar& xi);

// Returns the party identifier for an identifier message: the first BLAKE3
// digest in the chain message, BLAKE3(message), BLAKE3(BLAKE3(message)), …
// that is non-zero modulo n and modulo l, as an unreduced 256-bit number.
// Cannot fail: the hasher works in memory.
Scalar genPartyIdKey(std::span<const std::uint8_t> message);

// Returns the last L - L/2 bytes of b followed by its first L/2 bytes
// (L = b.size(), L/2 rounded down), as a new byte string.
SecureBytes swapHalves(std::span<const std::uint8_t> b);

}  // namespace kestrune::manager
