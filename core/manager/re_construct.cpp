#include "manager/re_construct.h"

#include <algorithm>
#include <exception>
#include <string>

namespace kestrune::manager {

namespace {

// The sharing is 2-of-3, and all three shares are always combined. (Three
// shares always meet the threshold of two, so it is not checked.)
constexpr std::size_t kShares = 3;

std::string_view CurveName(Curve curve) {
  return curve == Curve::Secp256k1 ? "secp256k1" : "edwards25519";
}

Result<Scalar> Combine(std::span<const Xi> records, Curve curve) {
  if (records.size() != kShares) {
    return derr::ErrReConstruct("expected " + std::to_string(kShares) + " shares, got " +
                                std::to_string(records.size()));
  }
  const Scalar& n = CurveOrder(curve);
  Scalar secret = 0;
  for (std::size_t i = 0; i < kShares; ++i) {
    Scalar t = 1;
    for (std::size_t j = 0; j < kShares; ++j) {
      if (j == i) continue;
      const Scalar diff = Mod(records[j].shareId - records[i].shareId, n);
      Scalar inv;
      if (mpz_invert(inv.get_mpz_t(), diff.get_mpz_t(), n.get_mpz_t()) == 0) {
        return derr::ErrReConstruct(
            "party identifiers of shares " + std::to_string(std::min(i, j) + 1) + " and " +
            std::to_string(std::max(i, j) + 1) + " are congruent modulo the " +
            std::string(CurveName(curve)) + " order; no modular inverse");
      }
      t = Mod(t * Mod(records[j].shareId * inv, n), n);
    }
    secret = Mod(secret + Mod(records[i].xi * t, n), n);
  }
  return secret;
}

}  // namespace

Result<Scalar> reConstruct(std::span<const Xi> shares, Curve curve) {
  // Whatever arises while the shares are combined, reported or raised, leaves as the combination's
  // own failure.
  try {
    return Combine(shares, curve);
  } catch (const std::exception& e) {
    return derr::ErrReConstruct(e.what());
  } catch (...) {
    return derr::ErrReConstruct("unexpected failure while combining shares");
  }
}

}  // namespace kestrune::manager
