// Known-answer tests of the hash and curve wrappers.
#include <gtest/gtest.h>

#include <string>

#include "crypto/ed25519.h"
#include "crypto/hash.h"
#include "crypto/secp256k1.h"
#include "keys_test_util.h"

namespace kestrune::crypto {
namespace {

// The result is built from a pointer and a length, so the bytes stay in the string and it must
// outlive the call that reads them. A temporary made from a literal lasts until the end of the
// full expression, which is enough below.
Bytes Str(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(HashTest, KnownAnswers) {
  // RFC 4231 test case 2.
  EXPECT_EQ(HexEncode(HmacSha512(Str("Jefe"), Str("what do ya want for nothing?"))),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
            "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

TEST(Secp256k1Test, BaseMulAndAdd) {
  // Scalars are big-endian, so a small value sits in the last byte, index 31.
  std::array<std::uint8_t, 32> one{}, two{}, zero{};
  one[31] = 1;
  two[31] = 2;
  const auto g = secp256k1::BaseMul(one);
  ASSERT_TRUE(g);
  EXPECT_EQ(HexEncode(*g).substr(0, 64),
            "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
  const auto g2 = secp256k1::BaseMul(two);
  ASSERT_TRUE(g2);
  // Adding a point to itself needs the doubling rule, since the plain chord formula would divide
  // by zero.
  EXPECT_EQ(secp256k1::Add(*g, *g), g2);
  EXPECT_FALSE(secp256k1::BaseMul(zero));
  // G + (-G) is the point at infinity.
  auto neg = *g;
  const auto p =
      HexDecode("fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f").value();
  // y' = p - y
  int borrow = 0;
  // Subtracts from the last, least significant byte upwards. G's y ends in b8, so the first step
  // is 47 - 184 = -137, stored as 119 (0x77) with a borrow of 1. Since y is below p, no borrow is
  // left at the end.
  for (int i = 31; i >= 0; --i) {
    int v = p[i] - (*g)[32 + i] - borrow;
    borrow = v < 0;
    neg[32 + i] = static_cast<std::uint8_t>(v + (borrow ? 256 : 0));
  }
  EXPECT_FALSE(secp256k1::Add(*g, neg));
}

TEST(Ed25519Test, SeedPublicKeyMatchesRfc8032) {
  const auto seed =
      HexDecode("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60").value();
  std::array<std::uint8_t, 32> s;
  std::copy(seed.begin(), seed.end(), s.begin());
  EXPECT_EQ(HexEncode(ed25519::SeedPublicKey(s)),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

}  // namespace
}  // namespace kestrune::crypto
