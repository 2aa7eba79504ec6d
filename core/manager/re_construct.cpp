#include "manager/re_construct.h"

#include <array>
#include <exception>
#include <string>

namespace kestrune::manager {

namespace {

// The sharing is 2-of-3; the threshold only gates the count of shares, and
// all three shares are always combined.
constexpr std::size_t kShares = 3;
constexpr std::size_t kThreshold = 2;

struct Share {
  std::size_t threshold;
  Scalar id;
  Scalar value;
};

// Least non-negative residue of v modulo m.
Scalar Mod(const Scalar& v, const Scalar& m) {
  Scalar r;
  mpz_mod(r.get_mpz_t(), v.get_mpz_t(), m.get_mpz_t());
  return r;
}

std::string_view CurveName(Curve curve) {
  return curve == Curve::Secp256k1 ? "secp256k1" : "edwards25519";
}

Result<Scalar> Combine(std::span<const Xi> records, Curve curve) {
  if (records.size() != kShares) {
    return derr::ErrReConstruct("expected " + std::to_string(kShares) + " shares, got " +
                                std::to_string(records.size()));
  }
  std::array<Share, kShares> slots;
  for (std::size_t i = 0; i < kShares; ++i) {
    slots[i] = Share{kThreshold, records[i].shareId, records[i].xi};
  }
  if (slots.size() < slots[0].threshold) {
    return derr::ErrReConstruct("not enough shares to satisfy the threshold");
  }

  const Scalar& n = CurveOrder(curve);
  Scalar secret = 0;
  for (std::size_t i = 0; i < kShares; ++i) {
    Scalar t = 1;
    for (std::size_t j = 0; j < kShares; ++j) {
      if (j == i) continue;
      const Scalar diff = Mod(slots[j].id - slots[i].id, n);
      Scalar inv;
      if (mpz_invert(inv.get_mpz_t(), diff.get_mpz_t(), n.get_mpz_t()) == 0) {
        return derr::ErrReConstruct(
            "party identifiers of shares " + std::to_string(std::min(i, j) + 1) + " and " +
            std::to_string(std::max(i, j) + 1) + " are congruent modulo the " +
            std::string(CurveName(curve)) + " order; no modular inverse");
      }
      t = Mod(t * Mod(slots[j].id * inv, n), n);
    }
    secret = Mod(secret + Mod(slots[i].value * t, n), n);
  }
  return secret;
}

}  // namespace

Result<Scalar> reConstruct(std::span<const Xi> shares, Curve curve) {
  // Whatever arises while the shares are slotted and combined, reported or
  // raised, leaves as the combination's own failure.
  try {
    return Combine(shares, curve);
  } catch (const std::exception& e) {
    return derr::ErrReConstruct(e.what());
  } catch (...) {
    return derr::ErrReConstruct("unexpected failure while combining shares");
  }
}

}  // namespace kestrune::manager
