// EVM address texts: EIP-55's own examples, a broken checksum, and the
// address of a key.
#include "evm/evm_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "common/hex.h"

namespace kestrune::signing {
namespace {

TEST(EvmAddressTest, ChecksumMatchesEip55Examples) {
  for (const std::string text :
       {"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
        "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB",
        "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb"}) {
    const auto address = ParseEvmAddress(text);
    ASSERT_TRUE(address) << text;
    EXPECT_EQ(EvmAddressText(*address), text);
    std::string lower = text;
    std::transform(lower.begin() + 2, lower.end(), lower.begin() + 2,
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(ParseEvmAddress(lower), address) << "all lower case is taken as is";
  }
}

TEST(EvmAddressTest, RefusesBrokenTexts) {
  for (const char* text : {
           "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAeD",  // one letter's case changed
           "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beae",   // 39 digits
           "5aaeb6053f3e94c9b9a09f33669435e7ef1beaed00",  // no 0x
           "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaeg",  // not hex
       }) {
    EXPECT_FALSE(ParseEvmAddress(text)) << text;
  }
}

TEST(EvmAddressTest, AddressOfKey) {
  // Private key 1: the generator's address, well known.
  SecureBytes one(32, 0);
  one[31] = 1;
  const auto address = EvmAddressOfKey(one);
  ASSERT_TRUE(address);
  EXPECT_EQ(EvmAddressText(*address), "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf");
  EXPECT_FALSE(EvmAddressOfKey(SecureBytes(32, 0)));
  EXPECT_FALSE(EvmAddressOfKey(SecureBytes(31, 1)));
}

}  // namespace
}  // namespace kestrune::signing
