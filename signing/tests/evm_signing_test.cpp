// EVM signing against ethers (data/evm_vectors.json, made by
// evm_vectors/make_vectors.mjs): each unsigned form is read with the fields
// ethers put in, and signed to ethers' own signed bytes and hash. Both use
// RFC 6979 nonces, so any difference in the digest, the nonce, low S, v or
// the re-serialization shows.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/hex.h"
#include "evm/evm_review.h"
#include "evm/evm_signer.h"
#include "evm/evm_transaction.h"

namespace kestrune::signing {
namespace {

nlohmann::json Vectors() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/evm_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

std::string Hex0x(std::span<const std::uint8_t> bytes) { return "0x" + HexEncode(bytes); }

EvmTransaction Read(const std::string& hex) {
  auto tx = ReadEvmTransactionHex(hex);
  if (IsRefused(tx)) ADD_FAILURE() << std::get<Refused>(tx).reason;
  return std::get<EvmTransaction>(tx);
}

SecureBytes Key(const std::string& hex) { return HexDecode<SecureBytes>(hex.substr(2)).value(); }

TEST(EvmSigningTest, ReadsAndSignsAsEthersDoes) {
  const auto vectors = Vectors();
  ASSERT_GE(vectors["cases"].size(), 7u);
  for (const auto& c : vectors["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const EvmTransaction tx = Read(c["unsigned"]);
    const int kinds[] = {0, 1, 2};
    EXPECT_EQ(kinds[static_cast<int>(tx.kind)], c["type"].get<int>());
    EXPECT_EQ(std::to_string(tx.chainId), c["chainId"].get<std::string>());
    EXPECT_EQ(tx.nonce, c["nonce"].get<std::uint64_t>());
    EXPECT_EQ(tx.to ? EvmAddressText(*tx.to) : "", c["to"].get<std::string>());
    EXPECT_EQ(Hex0x(tx.data), c["data"].get<std::string>());

    const auto sender = ParseEvmAddress(c["from"].get<std::string>()).value();
    const EvmReview review = ReviewEvmTransaction(tx, sender);
    EXPECT_EQ(review.sender, c["from"].get<std::string>());
    EXPECT_EQ(review.gasLimit, c["gasLimit"].get<std::string>());
    EXPECT_EQ(review.maxFeePerGas, c["maxFee"].get<std::string>());

    const SecureBytes secret = Key(c["key"]);
    const auto key = EvmSigningKeyOf(secret);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->address, sender);
    const auto signed_ = SignEvmTransaction(tx, *key);
    ASSERT_FALSE(IsRefused(signed_)) << std::get<Refused>(signed_).reason;
    EXPECT_EQ(Hex0x(std::get<EvmSigned>(signed_).raw), c["signed"].get<std::string>());
    EXPECT_EQ(Hex0x(std::get<EvmSigned>(signed_).hash), c["hash"].get<std::string>());
  }
}

TEST(EvmSigningTest, ReviewShowsWhatTheBytesDo) {
  const auto cases = Vectors()["cases"];
  const auto review = [&](std::size_t i) {
    return ReviewEvmTransaction(Read(cases[i]["unsigned"]),
                                ParseEvmAddress(cases[i]["from"].get<std::string>()).value());
  };
  // Native transfer on Ethereum: 1.5 ETH, fee ceiling 21000 × 30 gwei.
  const EvmReview native = review(0);
  EXPECT_EQ(native.chainName, "Ethereum");
  ASSERT_EQ(native.transfers.size(), 1u);
  EXPECT_EQ(native.transfers[0].recipient, "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
  EXPECT_EQ(native.transfers[0].amount, "1.5");
  EXPECT_EQ(native.transfers[0].asset, "ETH");
  EXPECT_EQ(native.feeRaw, "630000000000000");
  EXPECT_EQ(native.fee, "0.00063");
  EXPECT_FALSE(native.contractCall);
  EXPECT_TRUE(native.warnings.empty());

  // ERC-20 transfer on BNB Smart Chain: the recipient is the token's, not
  // the contract; no native amount moves.
  const EvmReview token = review(1);
  EXPECT_EQ(token.chainName, "BNB Smart Chain");
  ASSERT_EQ(token.transfers.size(), 1u);
  EXPECT_EQ(token.transfers[0].asset, "ERC-20 0x55d398326f99059fF775485246999027B3197955");
  EXPECT_EQ(token.transfers[0].recipient, "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
  EXPECT_EQ(token.transfers[0].raw, "250000000000000000000");
  EXPECT_FALSE(token.contractCall);
  const std::string text = EvmReviewText(token);
  EXPECT_NE(text.find("250000000000000000000"), std::string::npos) << text;
  EXPECT_NE(text.find("nonce：7"), std::string::npos) << text;

  // approve() on an unknown chain: a contract call with a warning, and the
  // unknown chain said.
  const EvmReview call = review(5);
  EXPECT_TRUE(call.contractCall);
  EXPECT_EQ(call.contract, "0x55d398326f99059fF775485246999027B3197955");
  EXPECT_EQ(call.dataSize, 68u);
  EXPECT_TRUE(call.transfers.empty());
  EXPECT_EQ(call.warnings.size(), 2u);

  // A contract creation has no recipient and is a contract call too.
  const EvmReview creation = review(6);
  EXPECT_TRUE(creation.contractCall);
  EXPECT_EQ(creation.contract, "");
}

TEST(EvmSigningTest, RefusesMalformedAndUnsafeForms) {
  const auto vectors = Vectors();
  const std::string eip1559 = vectors["cases"][0]["unsigned"];
  const std::string legacy = vectors["cases"][3]["unsigned"];
  const std::pair<std::string, const char*> kCases[] = {
      {vectors["legacyWithoutChainId"], "legacy without a chain id"},
      {vectors["cases"][0]["signed"], "an already signed transaction"},
      {legacy.substr(0, legacy.size() - 4) + "0180", "legacy with a signature slot filled"},
      {eip1559 + "00", "a byte after the transaction"},
      {eip1559.substr(0, eip1559.size() - 2), "cut short"},
      {"0x03" + eip1559.substr(4), "a blob transaction's type"},
      {"0x", "nothing"},
      {eip1559.substr(2), "no 0x"},
      {eip1559 + "0", "odd hex"},
      // chainId 0 in an EIP-1559 body: [0, 0, 0, 0, 0, "", 0, "", []]
      {"0x02ca80808080808080808080c0", "wrong field count"},
      {"0x02c98080808080808080c0", "chain id 0"},
      // chain id written with a leading zero byte
      {"0x02cb8200018080808080808080c0", "a non-canonical integer"},
  };
  for (const auto& [hex, why] : kCases) {
    EXPECT_TRUE(IsRefused(ReadEvmTransactionHex(hex))) << why;
  }
  const std::string reason =
      std::get<Refused>(ReadEvmTransactionHex(vectors["legacyWithoutChainId"].get<std::string>()))
          .reason;
  EXPECT_NE(reason.find("EIP-155"), std::string::npos) << reason;
}

TEST(EvmSigningTest, RefusesSecretsThatAreNoKey) {
  SecureBytes order =
      HexDecode<SecureBytes>("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141")
          .value();
  EXPECT_FALSE(EvmSigningKeyOf(order));
  EXPECT_FALSE(EvmSigningKeyOf(SecureBytes(32, 0)));
  EXPECT_FALSE(EvmSigningKeyOf(SecureBytes(16, 1)));
}

}  // namespace
}  // namespace kestrune::signing
