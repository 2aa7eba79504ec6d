// Share combination: Lagrange interpolation at zero over both group orders,
// with unreduced identifiers and values, and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/re_construct.h"
#include "shares_helpers.h"

namespace kestrune::manager {
namespace {

using testing::LogMsgOf;
using testing::MsgOf;
using testing::ScalarFromHex;

// mpz_mod gives a remainder in [0, m) even when v is negative, for example Mod(-1, 7) = 6, whereas
// the % operator of GMP integers keeps the sign of v. Expected values made here can therefore be
// compared directly with a combined secret.
Scalar Mod(const Scalar& v, const Scalar& m) {
  Scalar r;
  mpz_mod(r.get_mpz_t(), v.get_mpz_t(), m.get_mpz_t());
  return r;
}

// Three shares of f(x) = c0 + c1 x + c2 x^2 (mod N) at the given identifiers.
std::vector<Xi> SharesOf(const std::vector<Scalar>& coeffs, const std::vector<Scalar>& ids,
                         const Scalar& n) {
  std::vector<Xi> out;
  for (const Scalar& x : ids) {
    // power runs through 1, x, x^2, so the first coefficient enters unmultiplied and is the secret
    // at x = 0. With coeffs {7, 3} and x = 2 the sum is 7 + 3 * 2 = 13.
    Scalar y = 0, power = 1;
    for (const Scalar& c : coeffs) {
      y += c * power;
      power *= x;
    }
    // Only the value is reduced. The identifier goes in as given, so kBigIds reach reConstruct at
    // full width, above the Edwards25519 order.
    out.push_back({Mod(y, n), x});
  }
  return out;
}

// Large identifiers, like real party identifiers (full 256-bit values).
const std::vector<Scalar> kBigIds = {
    ScalarFromHex("ab4f0977fea2fe2eee4ef034dac9d2b17887ac470fbae431cc055e294e76278f"),
    ScalarFromHex("776cdf127481863894798b7130b38f2db56b38798e03255c221b46e8f5f9c312"),
    ScalarFromHex("afe5484dbfb938ea280c4c027d80a03d42920ae95be98d6b7950cf270cf47c41")};

TEST(ReConstructTest, ValueAtZeroOfLinesAndParabolas) {
  for (const Curve curve : {Curve::Secp256k1, Curve::Edwards25519}) {
    const Scalar& n = CurveOrder(curve);
    struct Case {
      const char* name;
      std::vector<Scalar> coeffs;
      std::vector<Scalar> ids;
    };
    // The table is built inside the curve loop because n - 1, n - 2 and n - 5 depend on the order
    // being tested; they put coefficients at the top of the range.
    const Case cases[] = {
        {"line, small ids", {7, 3}, {1, 2, 3}},
        {"line, ids out of order", {7, 3}, {5, 2, 9}},
        {"constant", {42}, {1, 2, 3}},
        {"line, top secret", {n - 1, n - 2}, {1, 2, 3}},
        {"line, big ids",
         {ScalarFromHex("1234567890abcdef"), ScalarFromHex("fedcba0987654321")},
         kBigIds},
        {"parabola, small ids", {11, 5, 2}, {1, 2, 3}},
        {"parabola, big ids", {n - 5, ScalarFromHex("deadbeef"), n - 1}, kBigIds},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (curve == Curve::Secp256k1 ? " secp256k1" : " ed25519"));
      const auto r = reConstruct(SharesOf(c.coeffs, c.ids, n), curve);
      // The assertion must come before value() is read. It leaves the whole test, so cases after a
      // failed one do not run.
      ASSERT_TRUE(r.ok()) << LogMsgOf(r);
      EXPECT_EQ(r.value(), Mod(c.coeffs[0], n));
    }
  }
}

TEST(ReConstructTest, IdentifiersAndValuesEnterUnreduced) {
  for (const Curve curve : {Curve::Secp256k1, Curve::Edwards25519}) {
    const Scalar& n = CurveOrder(curve);
    auto shares = SharesOf({123456789, 987654321}, kBigIds, n);
    const auto base = reConstruct(shares, curve);
    ASSERT_TRUE(base.ok());
    EXPECT_EQ(base.value(), 123456789);
    // Residues in place of the identifiers, or values raised by multiples
    // of N, change nothing; the result stays in [0, N).
    auto reduced = shares;
    // All three identifiers lie below the secp256k1 order, so this step changes them only on
    // Edwards25519, whose order is close to 2^252.
    for (auto& s : reduced) s.shareId = Mod(s.shareId, n);
    auto raised = shares;
    // The three values grow by n, 2n and 3n, a different multiple for each share, so the shares
    // stop being reduced while their residues stay the same.
    for (std::size_t i = 0; i < raised.size(); ++i) raised[i].xi += n * (i + 1);
    for (const auto& variant : {reduced, raised}) {
      const auto r = reConstruct(variant, curve);
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.value(), base.value());
    }
  }
  // The same identifiers give different secrets on the two orders.
  const std::vector<Xi> shares = {{5, kBigIds[0]}, {9, kBigIds[1]}, {2, kBigIds[2]}};
  // The interpolation weights are inverses modulo the group order, so the same three pairs lead to
  // unrelated results on the two curves. Code that mixed up the orders would show here.
  const auto secp = reConstruct(shares, Curve::Secp256k1);
  const auto ed = reConstruct(shares, Curve::Edwards25519);
  ASSERT_TRUE(secp.ok() && ed.ok());
  EXPECT_LT(ed.value(), EdOrder());
  EXPECT_NE(secp.value(), ed.value());
}

TEST(ReConstructTest, FailuresAreReportedNeverRaised) {
  const Scalar& n = SecpOrder();
  const Scalar& l = EdOrder();
  const std::string p = "merge sk error:";
  // The numbers are one-based positions in the list, not identifiers: shares with identifiers 7,
  // 8, 8 are reported as "shares 2 and 3".
  const auto collide = [&](int a, int b, const char* curve) {
    return p + "party identifiers of shares " + std::to_string(a) + " and " + std::to_string(b) +
           " are congruent modulo the " + curve + " order; no modular inverse";
  };
  struct Case {
    const char* name;
    std::vector<Xi> shares;
    Curve curve;
    std::string log;
  };
  // In each pair the value comes first and the identifier second, so {2, 7 + n} is the value 2 at
  // an identifier congruent to 7. Collisions are judged by residue: 7 and 7 + n clash on
  // secp256k1, as do 0 and n, although the integers differ.
  const Case cases[] = {
      {"no shares", {}, Curve::Secp256k1, p + "expected 3 shares, got 0"},
      {"one share", {{1, 1}}, Curve::Secp256k1, p + "expected 3 shares, got 1"},
      {"two shares", {{1, 1}, {2, 2}}, Curve::Edwards25519, p + "expected 3 shares, got 2"},
      {"four shares",
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
       Curve::Secp256k1,
       p + "expected 3 shares, got 4"},
      {"shares 1 and 2 equal",
       {{1, 7}, {1, 7}, {3, 9}},
       Curve::Secp256k1,
       collide(1, 2, "secp256k1")},
      {"shares 1 and 3 equal",
       {{1, 7}, {2, 8}, {1, 7}},
       Curve::Secp256k1,
       collide(1, 3, "secp256k1")},
      {"shares 2 and 3 equal",
       {{1, 7}, {2, 8}, {2, 8}},
       Curve::Edwards25519,
       collide(2, 3, "edwards25519")},
      {"identifiers differ by n",
       {{1, 7}, {2, 7 + n}, {3, 9}},
       Curve::Secp256k1,
       collide(1, 2, "secp256k1")},
      {"identifiers differ by l",
       {{1, 8}, {2, 7}, {3, 7 + l}},
       Curve::Edwards25519,
       collide(2, 3, "edwards25519")},
      {"identifier n and zero",
       {{1, 0}, {2, n}, {3, 9}},
       Curve::Secp256k1,
       collide(1, 2, "secp256k1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = reConstruct(c.shares, c.curve);
    // LogMsgOf returns "<ok>" for a success, so a case that wrongly combines fails on the text
    // instead of reading an absent error.
    EXPECT_EQ(LogMsgOf(r), c.log);
    EXPECT_EQ(MsgOf(r), derr::kGenericFailureMsg);
  }
  // Congruent modulo l only: a valid combination on secp256k1.
  EXPECT_TRUE(reConstruct(std::vector<Xi>{{1, 8}, {2, 7}, {3, 7 + l}}, Curve::Secp256k1).ok());
}

}  // namespace
}  // namespace kestrune::manager
