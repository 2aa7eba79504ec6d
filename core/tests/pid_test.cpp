// Party identifiers: the half swap, the strict key tests and their order,
// and known identifiers at the ends of the share value range.
#include "manager/pid.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/blake3.h"
#include "shares_helpers.h"

namespace kestrune::manager {
namespace {

using namespace kestrune::testing;  // the shares tests' helpers

TEST(PidTest, SwapHalvesPutsTheLongerBackHalfFirst) {
  struct Case {
    std::string in, out;
  };
  std::string digest, swapped;
  for (int i = 0; i < 32; ++i) digest.push_back(static_cast<char>(i));
  swapped = digest.substr(16) + digest.substr(0, 16);
  const Case cases[] = {{"", ""},         {"a", "a"},         {"ab", "ba"},     {"abc", "bca"},
                        {"abcd", "cdab"}, {"abcde", "cdeab"}, {digest, swapped}};
  for (const Case& c : cases) {
    const auto r = swapHalves({reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size()});
    EXPECT_EQ(std::string(r.begin(), r.end()), c.out) << c.in.size();
  }
}

TEST(PidTest, KeyTestsRefuseOutOfRangeShareValues) {
  const std::string prefix = "new party id key error:get ecdsa pri key failed: ";
  struct Case {
    Scalar xi;
    std::string log;
  };
  const Case cases[] = {
      {0, prefix + "invalid private key, zero or negative"},
      {SecpOrder(), prefix + "invalid private key, >=N"},
      {SecpOrder() + 1, prefix + "invalid private key, >=N"},
      {Pow2(256) - 1, prefix + "invalid private key, >=N"},
      // 33 bytes: the length test comes first.
      {Pow2(256), prefix + "invalid private key, length is not 32 bytes"},
  };
  for (const Case& c : cases) {
    const auto r = genNewPartyIdKey(c.xi);
    EXPECT_EQ(LogMsgOf(r), c.log);
    EXPECT_EQ(MsgOf(r), testing::kMnemonicMsg);
  }
}

TEST(PidTest, StrictKeyTestsRunInOrder) {
  // A 33-byte key whose value is 1 fails on its length, not its value.
  std::vector<std::uint8_t> padded(33, 0);
  padded[32] = 1;
  EXPECT_EQ(strictEcdsaPublicKey(padded).error().Text(),
            "invalid private key, length is not 32 bytes");
  const auto n =
      HexDecode("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141").value();
  EXPECT_EQ(strictEcdsaPublicKey(n).error().Text(), "invalid private key, >=N");
  EXPECT_EQ(strictEcdsaPublicKey(std::vector<std::uint8_t>(32, 0)).error().Text(),
            "invalid private key, zero or negative");
}

TEST(PidTest, KnownIdentifiersAtTheEndsOfTheRange) {
  // Computed with an independent implementation over general hash and curve
  // libraries.
  struct Case {
    Scalar xi;
    const char* id;
  };
  const Case cases[] = {
      {1, "4947adf1f318b37b8901b4c314a1b899873b9c10348a5f31e94e2a8914a0be75"},
      {SecpOrder() - 1, "4f565784249fcf55d48f896fd063032cf4893b6b78af4725af4dc9262b5ffaca"},
      {ScalarFromHex("7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f"),
       "eb0989bb3cfa493c60a97e0dc4027be5e0aa3f0b7152366b7e67a0e5fc2929df"},
  };
  for (const Case& c : cases) {
    const auto r = genNewPartyIdKey(c.xi);
    ASSERT_TRUE(r.ok()) << LogMsgOf(r);
    EXPECT_EQ(r.value(), ScalarFromHex(c.id));
  }
}

TEST(PidTest, IdentifierIsTheFirstAcceptableDigestUnreduced) {
  // An ordinary message: its first digest is taken whole, even above l.
  const auto msg = HexDecode("00112233445566778899aabbccddeeff0011223344556677").value();
  const auto d = crypto::Blake3(msg);
  const Scalar v = ScalarFromBytes(d);
  ASSERT_GT(v, EdOrder());  // the case this test is about
  EXPECT_EQ(genPartyIdKey(msg), v);
}

}  // namespace
}  // namespace kestrune::manager
