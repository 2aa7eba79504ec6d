// Counting a recovered-key file: the fixtures' files, and texts that are no
// such file.
#include "summary/key_file_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "common/key_file.h"
#include "common/testing/testdata.h"

namespace kestrune::shell {
namespace {

using kestrune::testing::ReadTestFile;

std::string Tip() { return std::string(kSkCsvTip) + "\n"; }

KeyFileSummary Counted(const std::string& text) {
  auto counted = SummarizeKeyFile(text);
  if (const auto* cause = std::get_if<std::string>(&counted)) ADD_FAILURE() << *cause;
  return std::get_if<KeyFileSummary>(&counted) ? std::get<KeyFileSummary>(counted)
                                               : KeyFileSummary{};
}

TEST(KeyFileSummary, CountsTheFixtureFiles) {
  // Counted apart with another CSV reader; the labels hold commas, quotes,
  // line feeds and a carriage return.
  struct Case {
    const char* file;
    KeyFileSummary want;
  };
  const Case cases[] = {
      {"fixtures/public-1/expected-recovered.csv", {40, 35, 14, 8, 7, 3, 8}},
      {"fixtures/public-2/expected-recovered.csv", {40, 38, 11, 9, 1, 4, 15}},
      {"fixtures/public-3/expected-recovered.csv", {40, 35, 9, 8, 3, 6, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Counted(ReadTestFile(c.file)), c.want);
  }
}

TEST(KeyFileSummary, ChainFamiliesFollowTheCoreDispatch) {
  const std::string text =
      "Wallet,Chain,Address,Sk\n"
      "a,solana-evm,x,k\n"  // solana is tested first
      "a,evmtron,x,k\n"
      "\"b\nc\",tron-nile,x,k\n"
      "\"b,c\",btc--1,x,k\n"
      "b,btc--3,x,k\n" +
      Tip();
  EXPECT_EQ(Counted(text), (KeyFileSummary{5, 4, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Counted("Wallet,Chain,Address,Sk\n" + Tip()), KeyFileSummary{});
}

TEST(KeyFileSummary, RefusesTextsThatAreNoRecoveredKeyFile) {
  const std::string header = "Wallet,Chain,Address,Sk\n";
  const std::string cases[] = {
      "",
      header,                                 // no tip
      header + "a,evm,x,k\n" + "trailing\n",  // something after the rows
      "Wallet,Chain,Address,Key\n" + Tip(),   // another header
      "Wallet,EcdPk,EddPk,Chain,Address,Path\n" + Tip(),
      header + "a,evm,x\n" + Tip(),      // a row of three fields
      header + "a,\"evm,x,k\n" + Tip(),  // an open quote
      header + "a,btc,x,k\n" + Tip(),    // a tag the core never recovers
      header + "a,evm,x,k" + Tip(),      // the tip not on a line of its own
  };
  for (const std::string& text : cases) {
    EXPECT_TRUE(std::holds_alternative<std::string>(SummarizeKeyFile(text))) << text;
  }
}

TEST(KeyFileSummary, JsonMembersInOrder) {
  EXPECT_EQ(
      KeyFileSummaryJson({7, 6, 5, 4, 3, 2, 1}),
      R"({"records":7,"wallets":6,"evm":5,"tron":4,"bitcoin":3,"bitcoinTestnet":2,"solana":1})");
}

}  // namespace
}  // namespace kestrune::shell
