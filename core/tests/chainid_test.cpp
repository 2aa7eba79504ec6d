// Chain tag tests: prefixes, byte for byte, case-sensitive.
#include "manager/chainid.h"

#include <gtest/gtest.h>

namespace kestrune::manager {
namespace {

TEST(ChainIdTest, PrefixTests) {
  struct Case {
    const char* tag;
    bool solana, evm, tron;
  };
  // A tag matches by its first bytes alone, so solanax counts as solana, while sol and ev are too
  // short to match. A leading space or another case is a mismatch, and btc--1 and the empty tag
  // match none.
  const Case kCases[] = {
      {"solana", true, false, false},  {"solana-devnet", true, false, false},
      {"solanax", true, false, false}, {"sol", false, false, false},
      {"Solana", false, false, false}, {" solana", false, false, false},
      {"evm", false, true, false},     {"evm-bsc", false, true, false},
      {"EVM", false, false, false},    {"ev", false, false, false},
      {"tron", false, false, true},    {"tron-nile", false, false, true},
      {"TRON", false, false, false},   {"btc--1", false, false, false},
      {"", false, false, false},
  };
  // Asking all three questions of each tag also catches a tag that two chains would claim.
  for (const Case& c : kCases) {
    EXPECT_EQ(ChainID.IsSolana(c.tag), c.solana) << c.tag;
    EXPECT_EQ(ChainID.IsEvm(c.tag), c.evm) << c.tag;
    EXPECT_EQ(ChainID.IsTron(c.tag), c.tron) << c.tag;
  }
}

}  // namespace
}  // namespace kestrune::manager
