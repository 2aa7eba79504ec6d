// The one libsecp256k1 context the signers of every family share.
#pragma once

#include <secp256k1.h>

namespace kestrune::signing {

// Returns the process's signing context, made on first use and randomized
// (blinding against side channels, as libsecp256k1 advises for signing).
// Safe to use from several threads once made: it is only read.
const secp256k1_context* SigningContext();

}  // namespace kestrune::signing
