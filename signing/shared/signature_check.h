// The check each ECDSA signature passes before it is written: a signature
// made wrongly (a fault in the processor or memory while signing) can give
// the key away once the same transaction is signed again correctly, since
// both carry the same RFC 6979 nonce.
#pragma once

#include <secp256k1.h>

#include <cstdint>
#include <span>

#include "common/secure.h"

namespace kestrune::signing {

// Returns true when compact (r ‖ s, big-endian) is a valid signature of
// digest by secret: the point s⁻¹·(z + r·secret)·G has r as its x
// coordinate mod n. This is ECDSA verification with the public key
// secret·G folded in, so it costs one multiplication by the fixed base
// point rather than verification's two-point one. recid: the recovery id
// given with the signature, also checked (the point's y parity, and whether
// its x reached n); -1 for a signature without one.
bool SignatureOfKey(const secp256k1_context* ctx, std::span<const std::uint8_t, 32> digest,
                    const SecureBytes& secret, std::span<const std::uint8_t, 64> compact,
                    int recid);

}  // namespace kestrune::signing
