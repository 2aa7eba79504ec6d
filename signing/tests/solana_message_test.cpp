// Solana messages made by @solana/web3.js (data/solana_vectors.json, from
// solana_vectors/make_vectors.mjs): read and reviewed as web3.js says they
// are, signed into wire transactions whose signatures libsodium's standard
// verifier accepts, a foreign signer's slot left empty; and the refusals.
#include "solana/solana_message.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/base58.h"
#include "common/hex.h"
#include "common/testing/seed_scalar.h"
#include "solana/solana_review.h"
#include "solana/solana_signer.h"

namespace kestrune::signing {
namespace {

// Checks the Solana message reader, reviewer and signer against cases stored in a JSON vector
// file. A base64 message becomes a SolanaMessage through Read, and that goes either to
// ReviewSolanaMessage for its readable facts or to SignSolanaMessage with a lookup that supplies
// keys. The refusal test takes the raw bytes of a good message and changes them one place at a
// time. Some checks pick cases by position, so the order in the JSON matters.
nlohmann::json Vectors() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/solana_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// What the recovered-key file would hold for the web3.js key of that seed.
SecureBytes ScalarOfSeed(const std::string& seedHex) {
  return kestrune::testing::ScalarOfSeed(HexDecode(seedHex).value());
}

// ADD_FAILURE records the reason but does not stop the test; for a refused message the std::get
// after it then throws, so no caller goes on with an empty message.
SolanaMessage Read(const std::string& base64) {
  auto m = ReadSolanaMessageBase64(base64);
  if (IsRefused(m)) ADD_FAILURE() << std::get<Refused>(m).reason;
  return std::get<SolanaMessage>(m);
}

TEST(SolanaMessageTest, ReviewsWhatWeb3jsWrote) {
  const auto v = Vectors();
  for (const auto& c : v["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const SolanaReview r = ReviewSolanaMessage(Read(c["message"]));
    EXPECT_EQ(r.signers, c["signers"].get<std::vector<std::string>>());
    // The fee payer is the first signer.
    EXPECT_EQ(r.feePayer, c["signers"][0].get<std::string>());
    EXPECT_EQ(r.blockhash, v["blockhash"].get<std::string>());
    EXPECT_EQ(r.durableNonce, c["nonce"].get<std::string>());
    EXPECT_EQ(r.calls.size(), c["calls"].get<std::size_t>());
    EXPECT_EQ(r.priorityFeeLamports, c["priorityFee"].get<std::string>());
    // Checked against the same number as the calls: one warning for each call and none from
    // elsewhere.
    EXPECT_EQ(r.warnings.size(), c["calls"].get<std::size_t>());
    ASSERT_EQ(r.transfers.size(), c["transfers"].size());
    for (std::size_t i = 0; i < r.transfers.size(); ++i) {
      const auto& t = c["transfers"][i];
      // Only the start is compared, as the reviewed asset text may go on after the part the
      // vectors hold.
      EXPECT_TRUE(r.transfers[i].asset.starts_with(t["asset"].get<std::string>()));
      EXPECT_EQ(r.transfers[i].recipient, t["to"].get<std::string>());
      EXPECT_EQ(r.transfers[i].raw, t["raw"].get<std::string>());
    }
  }
  const SolanaReview sol = ReviewSolanaMessage(Read(v["cases"][0]["message"]));
  EXPECT_EQ(sol.transfers[0].amount, "1.5");
  // 5000 lamports is the base fee for one signature.
  EXPECT_EQ(sol.baseFeeLamports, "5000");
  const SolanaReview spl = ReviewSolanaMessage(Read(v["cases"][3]["message"]));
  EXPECT_EQ(spl.transfers[0].amount, "") << "Transfer carries no decimals";
  EXPECT_EQ(spl.transfers[1].amount, "2.5") << "TransferChecked's 6 decimals";
  EXPECT_NE(SolanaReviewText(spl).find("2.5 SPL 代币"), std::string::npos);
}

TEST(SolanaMessageTest, SignsIntoWireTransactionsTheVerifierAccepts) {
  const auto v = Vectors();
  const SecureBytes ours = ScalarOfSeed(v["ourSeed"]);
  const auto ourKey = Base58Decode(v["ourAddress"].get<std::string>()).value();
  // Gives back a pointer to ours, which must outlive the signing, or null for a signer whose key
  // the wallet does not hold.
  const SolanaKeyLookup lookup = [&](const SolanaKey& k) -> const SecureBytes* {
    return std::equal(k.begin(), k.end(), ourKey.begin()) ? &ours : nullptr;
  };
  for (const auto& c : v["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const SolanaMessage m = Read(c["message"]);
    const auto signed_ = SignSolanaMessage(m, lookup);
    ASSERT_FALSE(IsRefused(signed_)) << std::get<Refused>(signed_).reason;
    const SolanaSigned& s = std::get<SolanaSigned>(signed_);
    const auto& tx = s.transaction;
    // The signature count is a compact number that takes one byte up to 127, so the first 64-byte
    // slot starts at offset 1.
    ASSERT_EQ(tx[0], m.requiredSignatures);
    // Two signers and a 200-byte message, for example, give 1 + 128 + 200 = 329 bytes.
    ASSERT_EQ(tx.size(), 1 + 64 * m.requiredSignatures + m.bytes.size());
    EXPECT_TRUE(std::equal(m.bytes.begin(), m.bytes.end(), tx.end() - m.bytes.size()));
    for (std::size_t i = 0; i < m.requiredSignatures; ++i) {
      // Slot i belongs to account i, because a message lists its required signers first.
      const std::uint8_t* sig = tx.data() + 1 + 64 * i;
      const bool isOurs = s.signatures[i].first == v["ourAddress"].get<std::string>();
      if (isOurs) {
        // The signature covers the message bytes only, not the count or the slots before them.
        EXPECT_EQ(
            crypto_sign_verify_detached(sig, m.bytes.data(), m.bytes.size(), m.accounts[i].data()),
            0);
        EXPECT_FALSE(s.signatures[i].second.empty());
      } else {
        // The empty slot is still 64 zero bytes on the wire, which keeps the later slots and the
        // message at their offsets.
        EXPECT_TRUE(std::all_of(sig, sig + 64, [](std::uint8_t b) { return b == 0; }));
        EXPECT_TRUE(s.signatures[i].second.empty()) << "a foreign signer's slot stays empty";
      }
    }
  }
  // No signer of ours: refused.
  const SolanaKeyLookup none = [](const SolanaKey&) -> const SecureBytes* { return nullptr; };
  EXPECT_TRUE(IsRefused(SignSolanaMessage(Read(v["cases"][0]["message"]), none)));
  // A key that is not the signer's: refused.
  const SecureBytes other = ScalarOfSeed(std::string(64, '1'));
  // Answers every signer with a key that belongs to none of them, so the signer has to compare the
  // key with the account before using its signature.
  const SolanaKeyLookup wrong = [&](const SolanaKey&) { return &other; };
  EXPECT_TRUE(IsRefused(SignSolanaMessage(Read(v["cases"][0]["message"]), wrong)));
}

TEST(SolanaMessageTest, RefusesMalformedMessagesAndLookupTables) {
  const auto v = Vectors();
  std::vector<std::uint8_t> good(Read(v["cases"][0]["message"]).bytes);
  const auto refused = [](std::vector<std::uint8_t> bytes) {
    return IsRefused(ReadSolanaMessage(bytes));
  };
  // Accounts taken from a lookup table are not in the message itself, so a review could not show
  // them; the reason must name the table.
  const auto lookup = ReadSolanaMessageBase64(v["v0WithLookupTable"].get<std::string>());
  ASSERT_TRUE(IsRefused(lookup));
  EXPECT_NE(std::get<Refused>(lookup).reason.find("查找表"), std::string::npos);

  // The unchanged bytes have to pass first, or the refusals below would prove nothing about the
  // changes.
  EXPECT_FALSE(refused(good));
  auto trailing = good;
  trailing.push_back(0);
  EXPECT_TRUE(refused(trailing)) << "a byte after the message";
  EXPECT_TRUE(refused({good.begin(), good.end() - 1})) << "cut short";
  EXPECT_TRUE(refused({})) << "nothing";
  auto version1 = good;
  // The high bit of the first byte marks a versioned message and the low seven bits hold the
  // version, so 0x81 is version 1.
  version1.insert(version1.begin(), 0x81);
  EXPECT_TRUE(refused(version1)) << "version 1";
  auto noSigner = good;
  // Byte 0 of this message is the number of required signatures; with zero there would be no fee
  // payer.
  noSigner[0] = 0;
  EXPECT_TRUE(refused(noSigner)) << "no required signature";
  auto tooManySigners = good;
  tooManySigners[0] = 4;  // only 3 account keys
  EXPECT_TRUE(refused(tooManySigners));
  // Account count 3 written as 0x83 0x00: not the shortest form.
  auto longForm = good;
  // Byte 3 follows the three header bytes and holds the account count. Its high bit says another
  // byte follows, so 83 00 still means 3.
  longForm[3] = 0x83;
  longForm.insert(longForm.begin() + 4, 0x00);
  EXPECT_TRUE(refused(longForm));
  // The instruction's program index (after header, 3 keys, blockhash and
  // the instruction count) pointing past the keys.
  auto badIndex = good;
  // The offset is 133, and 9 is past the last valid index, 2.
  badIndex[3 + 1 + 96 + 32 + 1] = 9;
  EXPECT_TRUE(refused(badIndex));
  EXPECT_TRUE(IsRefused(ReadSolanaMessageBase64("not base64!")));
}

}  // namespace
}  // namespace kestrune::signing
