// The whole road from three mnemonics to both group keys, checked against
// the intermediate values of the three public wallets, plus the cases that
// only show over the whole road.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/testing/testdata.h"
#include "manager/manager.h"
#include "manager/re_construct.h"
#include "manager/xi.h"
#include "shares_helpers.h"

namespace kestrune::manager {
namespace {

using testing::LogMsgOf;
using testing::MsgOf;
using testing::ScalarFromHex;

// The core's group-key step (shares, both combinations and public keys, in
// its calling order; the first failure ends it) over mnemonic texts.
Result<GroupKeys> Combine(const std::vector<std::string>& mnemonics) {
  const std::vector<std::string_view> views(mnemonics.begin(), mnemonics.end());
  return groupKeys(views);
}

// The three mnemonics of a fixture folder, as plain texts to rearrange.
std::vector<std::string> Shares(const std::string& folder) {
  const auto lines = testing::ReadTestShares("fixtures/" + folder + "/shares.txt");
  return {lines.begin(), lines.end()};
}

Scalar J(const nlohmann::json& v) { return ScalarFromHex(v.get<std::string>()); }

class PublicWalletTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PublicWalletTest, IntermediateValuesMatch) {
  const std::string folder = GetParam();
  const auto mnemonics = Shares(folder);
  ASSERT_EQ(mnemonics.size(), 3u);
  const auto want = testing::ReadTestJson("fixtures/" + folder + "/intermediate.json");
  const std::vector<std::string_view> views(mnemonics.begin(), mnemonics.end());

  const auto xis = mnemonicsToXis(views);
  ASSERT_TRUE(xis.ok()) << LogMsgOf(xis);
  const auto edd = genEddXis(xis.value());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("party " + std::to_string(i + 1));
    const auto& party = want["parties"][i];
    EXPECT_EQ(xis.value()[i].xi, J(party["xi"]));
    EXPECT_EQ(xis.value()[i].shareId, J(party["shareId"]));
    EXPECT_EQ(edd[i].xi, J(party["eddXi"]));
    EXPECT_EQ(edd[i].shareId, J(party["shareId"]));
  }

  const auto keys = Combine(mnemonics);
  ASSERT_TRUE(keys.ok()) << LogMsgOf(keys);
  const auto& k = keys.value();
  EXPECT_EQ(k.ecdsa.secret, J(want["secp256k1"]["groupSecret"]));
  EXPECT_EQ(k.ecdsa.publicKey.x, J(want["secp256k1"]["groupPublicKey"]["x"]));
  EXPECT_EQ(k.ecdsa.publicKey.y, J(want["secp256k1"]["groupPublicKey"]["y"]));
  EXPECT_EQ(k.eddsa.secret, J(want["edwards25519"]["groupSecret"]));
  EXPECT_EQ(k.eddsa.publicKey.x, J(want["edwards25519"]["groupPublicKey"]["x"]));
  EXPECT_EQ(k.eddsa.publicKey.y, J(want["edwards25519"]["groupPublicKey"]["y"]));
}

TEST_P(PublicWalletTest, AnyOrderOfMnemonicsGivesTheSameKeys) {
  auto mnemonics = Shares(GetParam());
  const auto first = Combine(mnemonics);
  ASSERT_TRUE(first.ok());
  std::sort(mnemonics.begin(), mnemonics.end());
  do {
    const auto r = Combine(mnemonics);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().ecdsa.secret, first.value().ecdsa.secret);
    EXPECT_EQ(r.value().eddsa.secret, first.value().eddsa.secret);
    EXPECT_EQ(r.value().ecdsa.publicKey.x, first.value().ecdsa.publicKey.x);
    EXPECT_EQ(r.value().ecdsa.publicKey.y, first.value().ecdsa.publicKey.y);
    EXPECT_EQ(r.value().eddsa.publicKey.x, first.value().eddsa.publicKey.x);
    EXPECT_EQ(r.value().eddsa.publicKey.y, first.value().eddsa.publicKey.y);
  } while (std::next_permutation(mnemonics.begin(), mnemonics.end()));
}

TEST_P(PublicWalletTest, AMnemonicGivenTwiceFailsTheFirstCombination) {
  const auto m = Shares(GetParam());
  struct Case {
    std::vector<std::string> list;
    const char* pair;
  };
  const Case cases[] = {
      {{m[0], m[0], m[2]}, "1 and 2"},
      {{m[0], m[1], m[0]}, "1 and 3"},
      // Written with other white space: still the same share.
      {{m[0], m[1], " " + m[1] + "\t"}, "2 and 3"},
  };
  for (const Case& c : cases) {
    const auto r = Combine(c.list);
    EXPECT_EQ(LogMsgOf(r), std::string("merge sk error:party identifiers of shares ") + c.pair +
                               " are congruent modulo the secp256k1 order; no modular inverse");
    EXPECT_EQ(MsgOf(r), derr::kGenericFailureMsg);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PublicWalletTest,
                         ::testing::Values("public-1", "public-2", "public-3"));

TEST(SharesTest, MixedLengthsCombine) {
  // 12, 15 and 21 words; expected values from an independent implementation
  // over general BIP39, hash and curve libraries.
  const auto keys = Combine(Shares("negative/ok-mixed-lengths"));
  ASSERT_TRUE(keys.ok()) << LogMsgOf(keys);
  EXPECT_EQ(keys.value().ecdsa.secret,
            ScalarFromHex("95070fef5804b4bcc5c86b6e5069c362a98f18390a118b7c5b52aab1a73d930e"));
  EXPECT_EQ(keys.value().ecdsa.publicKey.x,
            ScalarFromHex("746c61cb772e09dcdb90de604094ab9316f1627c1fef0a4278d51384780c5737"));
  EXPECT_EQ(keys.value().eddsa.secret,
            ScalarFromHex("04399223bd2aafe637f15bd23de6caab9baf885c6f11d7fbe4e9a79c26516dfb"));
  EXPECT_EQ(keys.value().eddsa.publicKey.x,
            ScalarFromHex("4fd5c42584bac7f85b22b76b9ecc0a4f95a847ce12cdea71d19de8a8623d1870"));
}

TEST(SharesTest, WhiteSpaceVariantsGiveTheSameShares) {
  // The same three mnemonics, once single-spaced and once with tabs, runs of
  // blanks, no-break, ideographic and other spaces around and between words.
  const auto plain = Shares("negative/ok-leading-zero-keys");
  const auto spaced = Shares("negative/ok-mnemonic-whitespace");
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(spaced.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_NE(plain[i], spaced[i]);
    const auto a = mnemonicToXi(plain[i]);
    const auto b = mnemonicToXi(spaced[i]);
    ASSERT_TRUE(a.ok() && b.ok()) << LogMsgOf(b);
    EXPECT_EQ(a.value().xi, b.value().xi);
    EXPECT_EQ(a.value().shareId, b.value().shareId);
  }
}

TEST(SharesTest, ZeroGroupSecretsFailAtTheirPublicKeyStep) {
  // Shares of lines through the origin: the combined secret is 0.
  const std::vector<Scalar> ids = {ScalarFromHex("0b"), ScalarFromHex("16"), ScalarFromHex("21")};
  struct Case {
    Curve curve;
    std::string log;
  };
  const Case cases[] = {
      {Curve::Secp256k1, "new ecdsa private key error:invalid private key, zero or negative"},
      {Curve::Edwards25519, "new eddsa private key error:zero or negative scalar"},
  };
  for (const Case& c : cases) {
    std::vector<Xi> shares;
    shares.reserve(ids.size());
    for (const Scalar& x : ids) shares.push_back({5 * x, x});
    const auto secret = reConstruct(shares, c.curve);
    ASSERT_TRUE(secret.ok());
    EXPECT_EQ(secret.value(), 0);
    const auto key = c.curve == Curve::Secp256k1 ? xiToEcdsaPkEcPoint(secret.value())
                                                 : xiToEddsaPkEcPoint(secret.value());
    EXPECT_EQ(LogMsgOf(key), c.log);
    EXPECT_EQ(MsgOf(key), derr::kGenericFailureMsg);
  }
}

}  // namespace
}  // namespace kestrune::manager
