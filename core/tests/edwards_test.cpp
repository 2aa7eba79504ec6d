// edwards25519 field constants and the affine coordinates behind RFC 8032
// encodings.
#include "manager/edwards.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "manager/curve.h"

namespace kestrune::manager {
namespace {

Scalar PowerOfTwo(unsigned long e) {
  Scalar v;
  mpz_ui_pow_ui(v.get_mpz_t(), 2, e);
  return v;
}

std::array<std::uint8_t, 32> Scalar32(unsigned long k) {
  std::array<std::uint8_t, 32> out{};
  WriteBigEndian(Scalar(k), out);
  return out;
}

TEST(EdwardsFieldTest, ConstantsAreTheCurvesOwn) {
  const Scalar& p = EdPrime();
  EXPECT_EQ(p, PowerOfTwo(255) - 19);
  EXPECT_EQ(FieldPrime(Curve::Edwards25519), p);
  // d = -121665/121666 mod p.
  EXPECT_EQ(Mod(EdD() * 121666 + 121665, p), 0);
  EXPECT_EQ(EdOrder(), PowerOfTwo(252) + Scalar("27742317777372353535851937790883648493"));
}

TEST(EdwardsFieldTest, DecodeRecoversBasePointAndRoundTrips) {
  const auto b = crypto::ed25519::BaseMul(Scalar32(1));
  ASSERT_TRUE(b);
  const auto xy = EdDecode(*b);
  ASSERT_TRUE(xy);
  EXPECT_EQ(xy->first.get_str(),
            "15112221349535400772501151409588531511454012693041857206046113283949847762202");
  EXPECT_EQ(xy->second.get_str(),
            "46316835694926478169428394003475163141307993866256225615783033603165251855960");
  EXPECT_EQ(EdEncode(xy->first, xy->second), *b);
  const auto b3 = crypto::ed25519::BaseMul(Scalar32(3));
  const auto b2 = crypto::ed25519::Add(*b, *b);
  ASSERT_TRUE(b2);
  EXPECT_EQ(crypto::ed25519::Add(*b2, *b), b3);
  const auto xy3 = EdDecode(*b3);
  ASSERT_TRUE(xy3);
  EXPECT_EQ(EdEncode(xy3->first, xy3->second), *b3);
}

// Half of the points take the square root's second branch (times sqrt(-1)):
// every multiple decodes to a point on the curve that encodes back the same.
TEST(EdwardsFieldTest, EveryDecodedMultipleIsOnTheCurve) {
  for (unsigned long k = 1; k <= 32; ++k) {
    const auto enc = crypto::ed25519::BaseMul(Scalar32(k));
    ASSERT_TRUE(enc);
    const auto xy = EdDecode(*enc);
    ASSERT_TRUE(xy) << k;
    EXPECT_TRUE(NewECPoint(Curve::Edwards25519, xy->first, xy->second)) << k;
    EXPECT_EQ(EdEncode(xy->first, xy->second), *enc) << k;
  }
}

// The x of a sum follows from the first point's x without a square root.
TEST(EdwardsFieldTest, SumXEqualsDecodedX) {
  for (unsigned long k = 1; k <= 8; ++k) {
    const auto a = crypto::ed25519::BaseMul(Scalar32(k));
    const auto b = crypto::ed25519::BaseMul(Scalar32(k * 7 + 2));
    const auto sum = crypto::ed25519::Add(*a, *b);
    ASSERT_TRUE(a && b && sum);
    std::array<std::uint8_t, 32> ax;
    WriteBigEndian(EdDecode(*a)->first, ax);
    std::array<std::uint8_t, 32> want;
    WriteBigEndian(EdDecode(*sum)->first, want);
    EXPECT_EQ(EdSumX(ax, *a, *b, *sum), want) << k;
  }
}

TEST(EdwardsFieldTest, EncodingsOfNoPointDoNotDecode) {
  // y = p (not below p), and y = 2, for which x^2 has no root.
  crypto::ed25519::Encoding yIsP{};
  WriteBigEndian(EdPrime(), yIsP);
  std::reverse(yIsP.begin(), yIsP.end());
  EXPECT_FALSE(EdDecode(yIsP));
  crypto::ed25519::Encoding yIsTwo{2};
  EXPECT_FALSE(EdDecode(yIsTwo));
}

}  // namespace
}  // namespace kestrune::manager
