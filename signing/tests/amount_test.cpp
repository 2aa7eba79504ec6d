// Amounts as decimal texts, raw and in a chain's unit, and the fee product,
// past 64 bits.
#include "shared/amount.h"

#include <gtest/gtest.h>

#include "common/hex.h"

namespace kestrune::signing {
namespace {

TEST(AmountTest, FormatsRawAndUnitTexts) {
  struct Case {
    const char* hex;
    unsigned decimals;
    const char* raw;
    const char* units;
  };
  // No bytes mean zero, written without a fraction even at 18 decimals. Trailing zeros of a
  // fraction are dropped, and the point too when nothing follows it; the long row is 2^256 - 1.
  const Case kCases[] = {
      {"", 18, "0", "0"},
      {"01", 18, "1", "0.000000000000000001"},
      {"14d1120d7b160000", 18, "1500000000000000000", "1.5"},
      {"0de0b6b3a7640000", 18, "1000000000000000000", "1"},
      {"ab54a98ceb1f0ad2", 18, "12345678901234567890", "12.34567890123456789"},
      {"05f5e100", 6, "100000000", "100"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", 18,
       "115792089237316195423570985008687907853269984665640564039457584007913129639935",
       "115792089237316195423570985008687907853269984665640564039457.584007913129639935"},
      {"07", 0, "7", "7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hex);
    const auto bytes = HexDecode(c.hex).value();
    EXPECT_EQ(DecimalOf(bytes), c.raw);
    EXPECT_EQ(UnitsOf(bytes, c.decimals), c.units);
  }
}

TEST(AmountTest, AddsAndMultipliesPastSixtyFourBits) {
  const auto a = HexDecode("ffffffffffffffff").value();
  // The square of 2^64 - 1 is 2^128 - 2^65 + 1, which fills 16 bytes.
  EXPECT_EQ(HexEncode(Multiply(a, a)), "fffffffffffffffe0000000000000001");
  // The carry out of the top byte must add a ninth byte.
  EXPECT_EQ(HexEncode(Add(a, HexDecode("01").value())), "010000000000000000");
  // Leading zero bytes of an operand do not survive in the sum.
  EXPECT_EQ(HexEncode(Add({}, HexDecode("0001").value())), "01");
  EXPECT_TRUE(Multiply(a, {}).empty());
  // 21,000 gas at 30,000,000,000 wei, the usual fee product.
  EXPECT_EQ(DecimalOf(Multiply(HexDecode("5208").value(), HexDecode("06fc23ac00").value())),
            "630000000000000");
}

}  // namespace
}  // namespace kestrune::signing
