// The review as the window shows it: a batch of every family (the fixture
// in data/mixed_batch: a recovered-key file and one line per family) read
// into one object per line, with the terminal review's own fee and detail
// lines, and the warnings of each line also gathered on top.
#include "batch/batch_review_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune::signing {
namespace {

using Json = nlohmann::ordered_json;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether `line` is one whole line of `text`.
bool IsLineOf(const std::string& line, const std::string& text) {
  std::istringstream lines(text);
  for (std::string one; std::getline(lines, one);) {
    if (one == line) return true;
  }
  return false;
}

struct Reviewed {
  Json json;
  std::string terminal;
};

Reviewed Review(const std::string& keyText, const std::string& batch) {
  const auto keys = ReadRecoveredKeys(keyText);
  EXPECT_FALSE(IsRefused(keys)) << std::get<Refused>(keys).reason;
  const auto prepared = PrepareBatch(batch, std::get<RecoveredKeys>(keys), {});
  if (IsRefused(prepared)) {
    ADD_FAILURE() << std::get<Refused>(prepared).reason;
    return {};
  }
  const BatchReview review = std::get<PreparedBatch>(prepared).review();
  return {Json::parse(BatchReviewJson(review)), BatchReviewText(review)};
}

TEST(BatchReviewJsonTest, EveryFamilyInTheTerminalsWords) {
  const Reviewed r = Review(Fixture("mixed_batch/keys.csv"), Fixture("mixed_batch/unsigned.jsonl"));
  struct Expected {
    const char* family;
    const char* network;
    const char* sender;
    const char* recipient;
    const char* amount;
    const char* raw;
    const char* detail;  // the start of one detail line
  };
  const Expected kLines[] = {
      {"evm", "Ethereum（chain id 1）", "0x9a8b33F05a2141e0B859C6c307696C2D1BDff4A9",
       "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "1.5", "1500000000000000000", "nonce："},
      {"bitcoin", "比特币主网", "bc1qf7nwl34z3dkxgkuqs2ehj39c0nvcjuxtxneqhg",
       "bc1qt8qmp62s3rq94tekqurdcmyz8slqvaedhy7ghg", "0.001", "100000", "交易 txid："},
      {"tron", "Tron", "TTWfraXzWLB6XSFwCwZrY43u5TJTQ3BKC6", "TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7",
       "1.234567", "1234567", "过期时间："},
      {"solana", "Solana", "8s5XQZun1pZtcQBP5NwxQyPudyd1AErLMr2aDrpaH9CX",
       "CaFbgnBPm99tjyTKawMM5437TyRxWtyT3ehw5b6UfPH1", "1.5", "1500000000", "recent blockhash："},
  };
  const Json& lines = r.json["lines"];
  ASSERT_EQ(lines.size(), std::size(kLines));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Json& line = lines[i];
    const Expected& want = kLines[i];
    SCOPED_TRACE(want.family);
    EXPECT_EQ(line["line"], i + 1);
    EXPECT_EQ(line["family"], want.family);
    EXPECT_EQ(line["network"], want.network);
    EXPECT_EQ(line["sender"], want.sender);
    ASSERT_FALSE(line["recipients"].empty());
    const Json& to = line["recipients"][0];
    EXPECT_EQ(to["address"], want.recipient);
    EXPECT_EQ(to["amount"], want.amount);
    EXPECT_EQ(to["raw"], want.raw);
    EXPECT_FALSE(to["change"].get<bool>());
    // The fee and every detail line are the terminal's lines, word for word.
    EXPECT_TRUE(IsLineOf(line["fee"], r.terminal)) << line["fee"];
    EXPECT_TRUE(line["fee"].get<std::string>().find("手续费") != std::string::npos);
    bool found = false;
    for (const auto& detail : line["detail"]) {
      EXPECT_TRUE(IsLineOf(detail, r.terminal)) << detail;
      found = found || detail.get<std::string>().starts_with(want.detail);
    }
    EXPECT_TRUE(found) << line["detail"].dump();
  }
  // The Bitcoin line's change goes back to the wallet's own address.
  const Json& change = lines[1]["recipients"][1];
  EXPECT_EQ(change["address"], "bc1qf7nwl34z3dkxgkuqs2ehj39c0nvcjuxtxneqhg");
  EXPECT_TRUE(change["change"].get<bool>());
  // The totals, as the terminal's closing lines say them.
  ASSERT_FALSE(r.json["totals"].empty());
  for (const auto& t : r.json["totals"]) {
    const std::string said = "  " + t["asset"].get<std::string>() + " → " +
                             t["recipient"].get<std::string>() + "：" +
                             t["amount"].get<std::string>();
    EXPECT_TRUE(IsLineOf(said, r.terminal)) << said;
  }
  EXPECT_TRUE(r.json["warnings"].empty());
}

TEST(BatchReviewJsonTest, WarningsOnTheirLineAndOnTop) {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/evm_vectors.json");
  const auto evm = nlohmann::json::parse(in);
  std::ifstream sol_in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/solana_vectors.json");
  const auto sol = nlohmann::json::parse(sol_in);
  const auto& call = evm["cases"][5];  // a contract call on an unknown chain
  const std::string keys = Fixture("mixed_batch/keys.csv") + "w2,evm," +
                           call["from"].get<std::string>() + "," +
                           call["key"].get<std::string>().substr(2) + "\n";
  // Line 1 is plain; line 3 a contract call; line 4 a Solana message whose
  // fee payer is not the wallet's.
  const std::string plain =
      Json{{"chain", "solana"}, {"message", sol["cases"][0]["message"]}}.dump();
  const std::string batch =
      plain + "\n\n" +
      Json{{"chain", "evm"}, {"from", call["from"]}, {"tx", call["unsigned"]}}.dump() + "\n" +
      Json{{"chain", "solana"}, {"message", sol["cases"][4]["message"]}}.dump() + "\n";
  const Reviewed r = Review(keys, batch);
  const Json& lines = r.json["lines"];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0]["warnings"].empty());
  EXPECT_EQ(lines[1]["line"], 3);
  EXPECT_EQ(lines[1]["network"], "未知（chain id 424242）");
  ASSERT_FALSE(lines[1]["warnings"].empty());
  ASSERT_FALSE(lines[2]["warnings"].empty());
  bool has_call = false;
  for (const auto& detail : lines[1]["detail"]) {
    has_call = has_call || detail.get<std::string>().starts_with("合约调用：");
  }
  EXPECT_TRUE(has_call) << lines[1]["detail"].dump();
  std::vector<std::string> on_top;
  for (const Json& line : lines) {
    for (const auto& w : line["warnings"]) {
      EXPECT_TRUE(IsLineOf("警告：" + w.get<std::string>(), r.terminal)) << w;
      on_top.push_back("第 " + std::to_string(line["line"].get<int>()) + " 行：" +
                       w.get<std::string>());
    }
  }
  EXPECT_EQ(r.json["warnings"].get<std::vector<std::string>>(), on_top);
}

}  // namespace
}  // namespace kestrune::signing
