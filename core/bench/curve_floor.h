// The floor under Recover's time: the bare curve work its records need,
// done with the same libraries and nothing else.
#pragma once

#include <memory>

#include "wallet_gen.h"

namespace kestrune::bench {

struct FloorTimes {
  double secpSeconds = 0;  // over the secp256k1 records
  double edSeconds = 0;    // over the edwards25519 records
  double total() const { return secpSeconds + edSeconds; }
};

// The bare curve work of a wallet's records, per record of each curve: for
// each child step one HMAC-SHA-512, one k·G and one point sum, each step's
// sum being the next step's parent; then one k·G for the key. secp256k1
// through libsecp256k1 (pubkey_create, pubkey_combine), edwards25519
// through libsodium (noclamp base multiplication, crypto_core_ed25519_add).
// Inputs are drawn when it is made, before any clock starts; wallet must
// outlive it.
class CurveFloor {
 public:
  explicit CurveFloor(const BenchWallet& wallet);
  ~CurveFloor();
  CurveFloor(const CurveFloor&) = delete;
  CurveFloor& operator=(const CurveFloor&) = delete;

  // Returns the time of one run over all records.
  FloorTimes Run() const;

 private:
  struct Inputs;
  const BenchWallet& wallet_;
  std::unique_ptr<Inputs> in_;
};

}  // namespace kestrune::bench
