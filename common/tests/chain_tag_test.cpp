// Chain tag tests: prefixes and whole tags, byte for byte, case-sensitive.
#include "common/chain_tag.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Runs every row through all five tests, so a row also pins which tests must say no. At most one
// column is true in a row: no tag belongs to two chains.
TEST(ChainTagTest, PrefixAndWholeTagTests) {
  struct Case {
    const char* tag;
    bool solana, evm, tron, btc_main, btc_test3;
  };
  // Solana, EVM and Tron match by prefix: "solanax" passes, while "sol" is too short. The two
  // Bitcoin tests need the whole tag, so "btc", "btc--2" and "btc--1 " with its trailing blank
  // fail both.
  const Case kCases[] = {
      {"solana", true, false, false, false, false},
      {"solana-devnet", true, false, false, false, false},
      {"solanax", true, false, false, false, false},
      {"sol", false, false, false, false, false},
      {"Solana", false, false, false, false, false},
      {" solana", false, false, false, false, false},
      {"evm", false, true, false, false, false},
      {"evm-bsc", false, true, false, false, false},
      {"EVM", false, false, false, false, false},
      {"ev", false, false, false, false, false},
      {"tron", false, false, true, false, false},
      {"tron-nile", false, false, true, false, false},
      {"TRON", false, false, false, false, false},
      {"btc--1", false, false, false, true, false},
      {"btc--3", false, false, false, false, true},
      {"btc--1 ", false, false, false, false, false},
      {"btc--2", false, false, false, false, false},
      {"BTC--3", false, false, false, false, false},
      {"btc", false, false, false, false, false},
      {"", false, false, false, false, false},
  };
  // Being constexpr, this line also makes the build fail if ChainTags can no longer be created at
  // compile time.
  constexpr ChainTags tags;
  for (const Case& c : kCases) {
    // The tag is printed on failure, since the line number alone does not tell the row.
    EXPECT_EQ(tags.IsSolana(c.tag), c.solana) << c.tag;
    EXPECT_EQ(tags.IsEvm(c.tag), c.evm) << c.tag;
    EXPECT_EQ(tags.IsTron(c.tag), c.tron) << c.tag;
    EXPECT_EQ(tags.IsBtcMainNet(c.tag), c.btc_main) << c.tag;
    EXPECT_EQ(tags.IsBtcTestNet3(c.tag), c.btc_test3) << c.tag;
  }
}

}  // namespace
}  // namespace kestrune
