// Tron signing against tronweb (data/tron_vectors.json): each transaction
// signed to tronweb's own signature (both use RFC 6979, so a difference in
// the digest, the nonce, low S or v shows); the review decoded from the
// bytes; Tron lines in a batch, with --to and the totals.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/batch.h"
#include "common/hex.h"
#include "tron/tron_address.h"
#include "tron/tron_review.h"
#include "tron/tron_signer.h"
#include "tron/tronweb_transaction.h"

namespace kestrune::signing {
namespace {

using Json = nlohmann::ordered_json;

// Parses the file anew on each call. A file that can't be opened leaves the text empty, and
// Json::parse then throws, so the test fails instead of looping over nothing.
Json Vectors() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/tron_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// ADD_FAILURE notes the reason without returning, so it works in a function that has a result. On
// a refusal std::get then throws, and no caller goes on with a transaction that wasn't read.
TronTransaction Read(const Json& v) {
  auto tx = ReadTronWebTransaction(v["tx"]);
  if (IsRefused(tx)) ADD_FAILURE() << std::get<Refused>(tx).reason;
  return std::get<TronTransaction>(tx);
}

TEST(TronSigningTest, SignsAsTronWebDoes) {
  const Json vectors = Vectors();
  for (const Json& v : vectors["vectors"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const SecureBytes secret = HexDecode<SecureBytes>(v["key"].get<std::string>()).value();
    const auto key = TronSigningKeyOf(secret);
    ASSERT_TRUE(key);
    EXPECT_EQ(TronAddressText(key->address), v["owner"].get<std::string>());
    const auto signature = SignTronTransaction(Read(v), *key);
    ASSERT_FALSE(IsRefused(signature)) << std::get<Refused>(signature).reason;
    EXPECT_EQ(HexEncode(std::get<0>(signature)), v["signature"].get<std::string>());
  }
}

TEST(TronSigningTest, ReviewShowsWhatTheBytesDo) {
  const Json vectors = Vectors();
  const std::string dest = vectors["dest"], token = vectors["token"];
  // Picks vectors by position, so their order in the file matters: 0 is a TRX transfer, 1 a TRC-20
  // transfer, 2 a contract call and 3 a transaction with a short expiration.
  const auto review = [&](std::size_t i) {
    return ReviewTronTransaction(Read(vectors["vectors"][i]));
  };

  const TronReview trx = review(0);
  EXPECT_EQ(trx.sender, vectors["vectors"][0]["owner"].get<std::string>());
  ASSERT_EQ(trx.transfers.size(), 1u);
  EXPECT_EQ(trx.transfers[0].asset, "TRX");
  EXPECT_EQ(trx.transfers[0].recipient, dest);
  // 1234567 sun at six decimals: 1234567 / 10^6 = 1.234567.
  EXPECT_EQ(trx.transfers[0].amount, "1.234567");
  EXPECT_EQ(trx.transfers[0].raw, "1234567");
  EXPECT_FALSE(trx.contractCall);
  EXPECT_TRUE(trx.warnings.empty());
  const std::string text = TronReviewText(trx);
  // The expiration is a full day after the timestamp, well over the ten minutes below which the
  // review warns.
  EXPECT_NE(text.find("过期时间：2027-01-02 00:00:00 UTC（时间戳 2027-01-01 00:00:00 UTC）"),
            std::string::npos)
      << text;

  const TronReview trc20 = review(1);
  ASSERT_EQ(trc20.transfers.size(), 1u);
  EXPECT_EQ(trc20.transfers[0].asset, "TRC-20 " + token);
  EXPECT_EQ(trc20.transfers[0].recipient, dest);
  // The token's decimals aren't in the transaction, so the review gives no scaled amount and
  // leaves the whole number in raw.
  EXPECT_EQ(trc20.transfers[0].amount, "");
  EXPECT_EQ(trc20.transfers[0].raw, "25000000");
  EXPECT_EQ(trc20.feeLimit, "30");
  EXPECT_EQ(trc20.feeLimitSun, "30000000");
  EXPECT_FALSE(trc20.contractCall);

  // approve(): a contract call, with 5 sun sent along to the contract.
  const TronReview call = review(2);
  EXPECT_TRUE(call.contractCall);
  EXPECT_EQ(call.contract, token);
  // A TRC-20 transfer needs exactly 4 + 32 + 32 = 68 bytes of data; 36 is one word short, so this
  // can't be taken for one and counts as a contract call.
  EXPECT_EQ(call.dataSize, 36u);
  ASSERT_EQ(call.transfers.size(), 1u);
  EXPECT_EQ(call.transfers[0].recipient, token);
  EXPECT_EQ(call.transfers[0].amount, "0.000005");
  ASSERT_EQ(call.warnings.size(), 1u);
  EXPECT_NE(call.warnings[0].find("合约调用"), std::string::npos);

  // 60 s, TronWeb's default: too short to cross an air gap.
  const TronReview shortLived = review(3);
  ASSERT_EQ(shortLived.warnings.size(), 1u);
  EXPECT_NE(shortLived.warnings[0].find("不到 10 分钟"), std::string::npos);
}

TEST(TronSigningTest, ReviewWarnsAtTheEdges) {
  // The cases change the decoded fields and not the raw bytes, because those fields are what
  // ReviewTronTransaction works from.
  TronTransaction base = Read(Vectors()["vectors"][0]);
  // The review compares with a strict less-than: 600000 ms passes and 599999 ms, the second case,
  // warns.
  base.expiration = base.timestamp + std::uint64_t{10} * 60 * 1000;  // exactly 10 minutes: enough
  const struct {
    const char* name;
    void (*change)(TronTransaction&);
    const char* warning;  // nullptr: none
  } cases[] = {
      {"10 minutes", [](TronTransaction&) {}, nullptr},
      {"1 ms short of 10 minutes", [](TronTransaction& tx) { --tx.expiration; }, "不到 10 分钟"},
      {"expired before its timestamp",
       [](TronTransaction& tx) { tx.expiration = tx.timestamp - 1; }, "不到 10 分钟"},
      {"another permission", [](TronTransaction& tx) { tx.permissionId = 2; }, "权限 ID 2"},
      {"a memo",
       [](TronTransaction& tx) {
         tx.memo = {'h', 'i'};
       },
       "2 字节的备注"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one change from leaking into the next, which would break
    // the count of exactly one warning.
    TronTransaction tx = base;
    c.change(tx);
    const TronReview review = ReviewTronTransaction(tx);
    if (!c.warning) {
      EXPECT_TRUE(review.warnings.empty());
      continue;
    }
    ASSERT_EQ(review.warnings.size(), 1u);
    EXPECT_NE(review.warnings[0].find(c.warning), std::string::npos) << review.warnings[0];
  }
}

// Builds the CSV that ReadRecoveredKeys takes, one row per vector, so that each sender in the
// batch has its key.
RecoveredKeys Keys(const Json& vectors) {
  std::string text = "Wallet,Chain,Address,Sk\n";
  for (const Json& v : vectors["vectors"]) {
    text += "w,tron," + v["owner"].get<std::string>() + "," + v["key"].get<std::string>() + "\n";
  }
  return std::get<RecoveredKeys>(ReadRecoveredKeys(text));
}

// dump() without an indent writes no line breaks, so one transaction stays on one line of the
// batch.
std::string Line(const Json& v) { return Json{{"chain", "tron"}, {"tx", v["tx"]}}.dump(); }

TEST(TronSigningTest, SignsTronLinesInABatch) {
  const Json vectors = Vectors();
  const RecoveredKeys keys = Keys(vectors);
  std::string batch;
  for (const Json& v : vectors["vectors"]) batch += Line(v) + "\n";
  const auto prepared = PrepareBatch(batch, keys, {});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const BatchReview review = std::get<PreparedBatch>(prepared).review();
  ASSERT_EQ(review.totals.size(), 3u);  // TRX and the token to dest, TRX to the token contract
  EXPECT_EQ(review.totals[0].asset, "TRX（tron）");
  // 1234567 sun from the first vector and 1 sun from the fourth, 1234568 in all. The 5 sun sent
  // with the contract call go to another recipient and so have their own total.
  EXPECT_EQ(review.totals[0].amount, "1.234568");
  EXPECT_EQ(review.totals[1].amount, "25000000");

  const auto out = SignBatch(std::get<PreparedBatch>(prepared));
  ASSERT_FALSE(IsRefused(out)) << std::get<Refused>(out).reason;
  std::istringstream lines(std::get<std::string>(out));
  std::string text;
  for (const Json& v : vectors["vectors"]) {
    ASSERT_TRUE(std::getline(lines, text));
    Json object = Json::parse(text);
    EXPECT_EQ(object["tx"]["signature"], Json::array({v["signature"]}));
    // Signing may add only the signature; with it removed the object must equal the input.
    object["tx"].erase("signature");
    EXPECT_EQ(object["tx"], v["tx"]) << "the transaction is kept as it came";
  }
}

TEST(TronSigningTest, RefusesTronLinesInABatch) {
  const Json vectors = Vectors();
  const RecoveredKeys keys = Keys(vectors);
  // Only the second vector's owner: the first's sender has no key.
  const RecoveredKeys fewer = std::get<RecoveredKeys>(ReadRecoveredKeys(
      "Wallet,Chain,Address,Sk\nw,tron," + vectors["vectors"][1]["owner"].get<std::string>() + "," +
      vectors["vectors"][1]["key"].get<std::string>() + "\n"));
  const std::string dest = vectors["dest"];
  // Differs from dest, so pinning it alone puts the first vector's recipient outside the list.
  const std::string other = "TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH";
  Json shown = vectors["vectors"][0];
  // Changes only the readable amount; raw_data_hex still moves 1234567 sun, so what a person reads
  // isn't what would be signed.
  shown["tx"]["raw_data"]["contract"][0]["parameter"]["value"]["amount"] = 1;
  const struct {
    const char* name;
    std::string line;
    const RecoveredKeys& keys;
    std::vector<std::string> pinned;
    const char* says;
  } cases[] = {
      {"raw_data with another amount", Line(shown), keys, {}, "不一致"},
      {"a sender without a key", Line(vectors["vectors"][0]), fewer, {}, "没有恢复的私钥"},
      {"a recipient outside --to", Line(vectors["vectors"][0]), keys, {other}, "不在 --to"},
      {"a contract call under --to", Line(vectors["vectors"][2]), keys, {dest}, "合约调用"},
      {"no tx", R"({"chain":"tron"})", keys, {}, "缺少 tx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepared = PrepareBatch("\n" + c.line, c.keys, BatchOptions{c.pinned});
    ASSERT_TRUE(IsRefused(prepared));
    const std::string& reason = std::get<Refused>(prepared).reason;
    // rfind from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(reason.rfind("第 2 行：", 0), 0u) << reason;
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  }
  // The pinned destination passes: TRX and the TRC-20 token both go there.
  const std::string pinnedBatch = Line(vectors["vectors"][0]) + "\n" + Line(vectors["vectors"][1]);
  // The second line's own target is the token contract, which isn't pinned; it passes because the
  // recipient that counts is the one decoded from the call data.
  const auto prepared = PrepareBatch(pinnedBatch, keys, BatchOptions{{dest}});
  EXPECT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
}

}  // namespace
}  // namespace kestrune::signing
