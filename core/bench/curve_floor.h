// The floor under Recover's time: the bare curve work its records need,
// done with the same libraries and nothing else.
#pragma once

#include "wallet_gen.h"

namespace kestrune::bench {

struct FloorTimes {
  double secpSeconds = 0;  // best run over the secp256k1 records
  double edSeconds = 0;    // best run over the edwards25519 records
  double total() const { return secpSeconds + edSeconds; }
};

// Returns the best of `runs` timings (runs >= 1) of, per record of each
// curve: for each child step one HMAC-SHA-512, one k·G and one point sum,
// each step's sum being the next step's parent; then one k·G for the key.
// secp256k1 through libsecp256k1 (pubkey_create, pubkey_combine),
// edwards25519 through libsodium (noclamp base multiplication,
// crypto_core_ed25519_add). Inputs are drawn before the clock starts.
FloorTimes TimeCurveFloor(const BenchWallet& wallet, int runs);

}  // namespace kestrune::bench
