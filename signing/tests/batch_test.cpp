// The JSON Lines batch end to end for the EVM family: lines from the ethers
// fixtures signed to ethers' own bytes, in order, other members kept; the
// refusals, each naming its line and refusing the whole batch; destinations
// pinned with --to; the totals.
#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/base58.h"
#include "common/hex.h"
#include "common/testing/seed_scalar.h"

namespace kestrune::signing {
namespace {

// Builds JSON Lines batches from fixture files, runs them through PrepareBatch and SignBatch, and
// compares the results with what the fixtures carry. Key text goes through ReadRecoveredKeys
// first; PrepareBatch then yields either a refusal that starts with the line's number or a
// PreparedBatch, whose review is read before it is signed. The EVM half expects exact signed
// bytes, while the Solana half decodes the output and verifies the signatures with libsodium. A
// batch text must outlive the PreparedBatch made from it, so the tests that go on to sign or
// review keep it in a named variable.
nlohmann::json Cases() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/evm_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// A recovered-key file holding the fixtures' keys.
RecoveredKeys FixtureKeys(const nlohmann::json& vectors) {
  std::string text = "Wallet,Chain,Address,Sk\n";
  for (const auto& c : vectors["cases"]) {
    // Keys are filed under evm-bsc whatever chain the case uses, so the tests also rely on an EVM
    // key being found by address under other EVM tags. substr(2) drops the 0x in front of the
    // fixture's key.
    text += "w,evm-bsc," + c["from"].get<std::string>() + "," +
            c["key"].get<std::string>().substr(2) + "\n";
  }
  // std::get throws if the text was refused, so a bad fixture stops the test here.
  return std::get<RecoveredKeys>(ReadRecoveredKeys(text));
}

// The case's line under its own chain tag, or under another.
std::string Line(const nlohmann::json& c, const std::string& chain = "") {
  // ordered_json keeps chain, from and tx in this order, where plain json would sort them. dump()
  // without an indent stays on one line, as JSON Lines needs.
  return nlohmann::ordered_json{{"chain", chain.empty() ? c["chain"].get<std::string>() : chain},
                                {"from", c["from"]},
                                {"tx", c["unsigned"]}}
      .dump();
}

TEST(BatchTest, SignsEveryLineInOrderKeepingItsMembers) {
  const auto vectors = Cases();
  const RecoveredKeys keys = FixtureKeys(vectors);
  const auto& cases = vectors["cases"];
  // Lines 1-4, a blank line, a line with a member of the caller's own.
  std::string batch = Line(cases[0]) + "\n" + Line(cases[1]) + "\r\n" + Line(cases[2]) + "\n\n";
  batch += R"({"note":"主账户","chain":"evm","from":")" + cases[3]["from"].get<std::string>() +
           R"(","tx":")" + cases[3]["unsigned"].get<std::string>() + "\"}";
  // Empty options pin no recipients, so destinations are not checked against a list.
  const auto prepared = PrepareBatch(batch, keys, {});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const BatchReview review = std::get<PreparedBatch>(prepared).review();
  // Must be an ASSERT, because lines[3] is indexed next.
  ASSERT_EQ(review.lines.size(), 4u);
  EXPECT_EQ(review.lines[3].line, 5u) << "line numbers count the blank line";

  const auto out = SignBatch(std::get<PreparedBatch>(prepared));
  ASSERT_FALSE(IsRefused(out)) << std::get<Refused>(out).reason;
  std::istringstream lines(std::get<std::string>(out));
  std::string text;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(std::getline(lines, text));
    const auto object = nlohmann::ordered_json::parse(text);
    // Exact equality can be asked because RFC 6979 derives the nonce from the key and the digest:
    // the same transaction and key give the same signature on each run.
    EXPECT_EQ(object["signed"].get<std::string>(), cases[i]["signed"].get<std::string>()) << i;
    EXPECT_EQ(object["hash"].get<std::string>(), cases[i]["hash"].get<std::string>()) << i;
    EXPECT_EQ(object["tx"].get<std::string>(), cases[i]["unsigned"].get<std::string>()) << i;
    if (i == 3) {
      // This holds only because the line was parsed as ordered_json; plain json sorts its keys and
      // would begin with chain.
      EXPECT_EQ(object.begin().key(), "note") << "members keep their order";
      EXPECT_EQ(object["note"].get<std::string>(), "主账户");
    }
  }
  // The blank input line leaves no line in the output, so four reads use it up.
  EXPECT_FALSE(std::getline(lines, text));
}

TEST(BatchTest, WritesEachEvmLineAsItsObjectDumpedWithTheSignedFormAdded) {
  const auto vectors = Cases();
  const RecoveredKeys keys = FixtureKeys(vectors);
  const auto& c = vectors["cases"][0];
  // The three required members without their braces, so that each text below can add spacing or
  // members of its own around them.
  const std::string members = R"("chain":"evm","from":")" + c["from"].get<std::string>() +
                              R"(","tx":")" + c["unsigned"].get<std::string>() + "\"";
  // Lines whose text is not what their object dumps to: the output is the
  // dump, whatever the spelling of the input.
  const std::string kLines[] = {
      "{" + members + "}",
      " { " + members + " ,  \"note\" : \"a\" }\t",
      R"({"note":"\u4e3b\/\u00e9\ud83d\ude00",)" + members + "}",
      "{" + members +
          R"(,"n":[1.50,1e3,-0,-0.0,18446744073709551616,12345678901234567890],"x":null})",
      "{" + members + R"(,"nested":{"b":[true,false,{}],"a":[]},"s":"tab\tand\u0001"})",
  };
  for (const std::string& text : kLines) {
    SCOPED_TRACE(text);
    const std::string batch = text + "\n";  // the prepared batch points into it
    const auto prepared = PrepareBatch(batch, keys, {});
    ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
    const auto out = SignBatch(std::get<PreparedBatch>(prepared));
    ASSERT_FALSE(IsRefused(out)) << std::get<Refused>(out).reason;
    // The expected text comes from the same library's dump. For example 1.50 becomes 1.5 and \/
    // becomes a plain slash; 18446744073709551616 is 2^64, too large for an unsigned 64-bit
    // integer, and turns into a double, while 12345678901234567890 still fits and keeps its
    // digits.
    auto object = nlohmann::ordered_json::parse(text);
    // New members go to the end of an ordered_json, so signed must be set before hash to match the
    // order in the output.
    object["signed"] = c["signed"];
    object["hash"] = c["hash"];
    EXPECT_EQ(std::get<std::string>(out), object.dump() + "\n");
  }
}

TEST(BatchTest, RefusesTheWholeBatchNamingTheLine) {
  const auto vectors = Cases();
  const RecoveredKeys keys = FixtureKeys(vectors);
  const auto& cases = vectors["cases"];
  const std::string good = Line(cases[0]) + "\n";
  const std::string dest = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
  // Keeps case 0's sender and the general evm tag, so neither the key lookup nor a network
  // mismatch can be what refuses the line.
  auto withTx = [&](const std::string& tx) {
    return nlohmann::ordered_json{{"chain", "evm"}, {"from", cases[0]["from"]}, {"tx", tx}}.dump();
  };
  auto withFrom = [&](const std::string& from) {
    return nlohmann::ordered_json{{"chain", "evm"}, {"from", from}, {"tx", cases[0]["unsigned"]}}
        .dump();
  };
  // Line 1's transfer, paid to another address: the same bytes but the
  // recipient's.
  std::string elsewhere = cases[0]["unsigned"];
  // Swaps 40 hex digits for 40 others, which leaves the RLP lengths valid. If the address were not
  // found, replace would throw instead of leaving the transaction unchanged.
  elsewhere.replace(elsewhere.find("5aaeb6053f3e94c9b9a09f33669435e7ef1beaed"), 40,
                    "00000000000000000000000000000000000000b2");
  struct Case {
    std::string line2;
    std::vector<std::string> to;
    // A fragment that must occur somewhere in the reason, not the whole text.
    const char* says;
  };
  // Recipients are pinned only in the rows whose refusal is about destinations: a transfer to
  // another address, and contract calls. The text 0x02c0 is the EIP-1559 type byte followed by an
  // empty RLP list, so it fails on its field count.
  const Case kCases[] = {
      {"{\"chain\":\"evm\",", {}, "不是 JSON 对象"},
      {"[1,2]", {}, "不是 JSON 对象"},
      {withTx(vectors["legacyWithoutChainId"]), {}, "EIP-155"},
      {withFrom("0x0000000000000000000000000000000000000001"), {}, "没有恢复的私钥"},
      {withFrom("0x9A8b33F05a2141e0B859C6c307696C2D1BDff4A9"), {}, "大小写校验"},
      {withTx("0x02c0"), {}, "字段数"},
      {R"({"chain":"cosmos","tx":{}})", {}, "暂不支持"},
      {R"({"from":"0x","tx":"0x"})", {}, "chain"},
      {withTx(elsewhere), {dest}, "不在 --to"},
      {Line(cases[5]), {dest}, "合约调用"},
      {Line(cases[6]), {dest}, "合约调用"},
      // A tag that names one network takes no transaction for another,
      // in any form, known chain or not.
      {Line(cases[0], "evm-bsc"),
       {},
       "交易的网络 Ethereum（chain id 1）与链标签 evm-bsc 的网络 BNB Smart Chain（chain id "
       "56）不符"},
      {Line(cases[3], "evm-polygon"),
       {},
       "交易的网络 BNB Smart Chain（chain id 56）与链标签 evm-polygon 的网络 Polygon（chain id "
       "137）不符"},
      {Line(cases[5], "evm-arbitrum"), {}, "交易的网络 未知的链（chain id 424242）与链标签"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line2);
    // The joined text is gone after this statement. That is fine here because only the refusal's
    // reason is read afterwards, not a prepared batch that would point into it.
    const auto prepared = PrepareBatch(good + c.line2 + "\n", keys, {c.to});
    ASSERT_TRUE(IsRefused(prepared));
    const std::string& reason = std::get<Refused>(prepared).reason;
    EXPECT_TRUE(reason.starts_with("第 2 行：")) << reason;
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  }
  // A text with nothing but blank lines is refused, not signed to an empty output.
  EXPECT_TRUE(IsRefused(PrepareBatch("\n \n", keys, {})));

  // A key file whose key does not give the address it is filed under.
  const auto swapped = std::get<RecoveredKeys>(
      ReadRecoveredKeys("Wallet,Chain,Address,Sk\nw,evm," + cases[0]["from"].get<std::string>() +
                        "," + cases[1]["key"].get<std::string>().substr(2) + "\n"));
  const auto refused = PrepareBatch("\n" + good, swapped, {});
  ASSERT_TRUE(IsRefused(refused));
  EXPECT_TRUE(std::get<Refused>(refused).reason.starts_with("第 2 行：恢复的私钥与发送方"))
      << std::get<Refused>(refused).reason;
}

TEST(BatchTest, TagsThatNameNoNetworkTakeAnyChainIdAndShowIt) {
  const auto vectors = Cases();
  const RecoveredKeys keys = FixtureKeys(vectors);
  const auto& sepolia = vectors["cases"][4];  // chain id 11155111
  struct Case {
    const char* tag;
    bool warned;  // a tag this tool does not know: the review says it cannot check
  };
  // Both tags accept the transaction. The general evm tag claims no network and stays silent,
  // while evm-sepolia looks like a network name that cannot be matched to a chain id, so the
  // review asks the user to confirm the id.
  for (const Case& c : {Case{"evm", false}, Case{"evm-sepolia", true}}) {
    SCOPED_TRACE(c.tag);
    const std::string batch = Line(sepolia, c.tag);
    const auto prepared = PrepareBatch(batch, keys, {});
    ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
    const std::string text = BatchReviewText(std::get<PreparedBatch>(prepared).review());
    EXPECT_NE(text.find("链：Sepolia（chain id 11155111）"), std::string::npos) << text;
    // Compares presence with the flag, so a warning shown for evm fails the test just as one
    // missing for evm-sepolia does.
    EXPECT_EQ(text.find("警告：链标签 " + std::string(c.tag) +
                        " 不对应已知的 chain id，无法核对网络：请确认 chain id 11155111 "
                        "是要使用的网络") != std::string::npos,
              c.warned)
        << text;
  }
}

TEST(BatchTest, PinnedDestinationsAndChangeAndTotals) {
  const auto vectors = Cases();
  const RecoveredKeys keys = FixtureKeys(vectors);
  const auto& cases = vectors["cases"];
  const std::string dest = "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed";  // any case matches
  // Lines 1 and 4 both pay dest on their chains, line 2 pays dest in a
  // token, and the same transfer twice sums.
  const std::string batch =
      Line(cases[0]) + "\n" + Line(cases[1]) + "\n" + Line(cases[0]) + "\n" + Line(cases[3]);
  // The outer braces make the options and the inner ones their list of recipients.
  const auto prepared = PrepareBatch(batch, keys, {{dest}});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const auto& totals = std::get<PreparedBatch>(prepared).review().totals;
  // Four lines give three totals, listed in the order in which their assets first appear.
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0].asset, "ETH（chain id 1）");
  // Case 0 pays 1.5 ETH and stands in the batch twice: 1.5 + 1.5 = 3.
  EXPECT_EQ(totals[0].amount, "3");
  EXPECT_EQ(totals[1].asset, "ERC-20 0x55d398326f99059fF775485246999027B3197955（chain id 56）");
  // Token amounts stay in the contract's smallest unit, without a decimal point, unlike the native
  // amounts.
  EXPECT_EQ(totals[1].amount, "250000000000000000000");
  EXPECT_EQ(totals[2].asset, "BNB（chain id 56）");
  // One wei: native amounts are shown with up to 18 decimals.
  EXPECT_EQ(totals[2].amount, "0.000000000000000001");
  const std::string text = BatchReviewText(std::get<PreparedBatch>(prepared).review());
  EXPECT_NE(text.find("第 4 行（evm-bsc）"), std::string::npos) << text;
  // The review prints the address with its EIP-55 capitals although the pinned text was all lower
  // case.
  EXPECT_NE(text.find("ETH（chain id 1） → 0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed：3"),
            std::string::npos)
      << text;

  // A payment to one of the wallet's own addresses is change: allowed
  // under a --to list that does not name it.
  auto self = vectors["cases"][0];
  const std::string own = Line(self);  // pays dest
  // Refused while the key file holds no entry for the address being paid; this is the counterpart
  // of the accepted case below.
  EXPECT_TRUE(IsRefused(PrepareBatch(own, keys, {{"0x0000000000000000000000000000000000000003"}})));
  // Adds the paid address as one of the wallet's own. Its key is 1, which really belongs to
  // another address, but no line sends from it, so the pair is not compared and the row only marks
  // the address as own.
  RecoveredKeys withDest = std::get<RecoveredKeys>(
      ReadRecoveredKeys("Wallet,Chain,Address,Sk\nw,evm," + self["from"].get<std::string>() + "," +
                        self["key"].get<std::string>().substr(2) +
                        "\nw,evm,0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed,"
                        "0000000000000000000000000000000000000000000000000000000000000001\n"));
  // Same line and same list as the refused call above; only the key file differs.
  EXPECT_FALSE(
      IsRefused(PrepareBatch(own, withDest, {{"0x0000000000000000000000000000000000000003"}})));
}

}  // namespace
}  // namespace kestrune::signing

namespace kestrune::signing {
namespace {

nlohmann::json SolanaCases() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/solana_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// The scalar of an RFC 8032 seed, reduced mod ℓ, big-endian, as Base58: the
// recovered-key file's Solana key text for the web3.js key of that seed.
std::string SolanaKeyText(const std::string& seedHex) {
  const SecureString text =
      Base58Encode(kestrune::testing::ScalarOfSeed(HexDecode(seedHex).value()));
  // Copied into a plain std::string so that it can be joined into the key file's text.
  return std::string(text.begin(), text.end());
}

std::string SolanaLine(const nlohmann::json& c) {
  // There is no from member: a Solana message lists its signers itself, and the keys are matched
  // against those.
  return nlohmann::ordered_json{{"chain", "solana"}, {"message", c["message"]}}.dump();
}

TEST(BatchTest, SignsSolanaLinesLeavingForeignSlotsEmpty) {
  const auto v = SolanaCases();
  const auto keys = std::get<RecoveredKeys>(
      ReadRecoveredKeys("Wallet,Chain,Address,Sk\nw,solana," + v["ourAddress"].get<std::string>() +
                        "," + SolanaKeyText(v["ourSeed"]) + "\n"));
  const auto& cases = v["cases"];
  // Case 0 needs no warning, while case 4 has a fee payer whose key is not in the file.
  const std::string batch = SolanaLine(cases[0]) + "\n" + SolanaLine(cases[4]) + "\n";
  const auto prepared = PrepareBatch(batch, keys, {});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const BatchReview review = std::get<PreparedBatch>(prepared).review();
  EXPECT_TRUE(review.lines[0].solana().warnings.empty());
  ASSERT_EQ(review.lines[1].solana().warnings.size(), 1u) << "the foreign fee payer is said";
  EXPECT_EQ(review.totals.size(), 1u) << "both pay the same destination in SOL";
  // SOL has nine decimals, so the sum over both lines is 1,500,000,007 lamports.
  EXPECT_EQ(review.totals[0].amount, "1.500000007");

  const auto out = SignBatch(std::get<PreparedBatch>(prepared));
  ASSERT_FALSE(IsRefused(out)) << std::get<Refused>(out).reason;
  std::istringstream lines(std::get<std::string>(out));
  std::string text;
  // These are indexes into the fixture's cases; the output lines they belong to are the first and
  // the second.
  for (int i : {0, 4}) {
    ASSERT_TRUE(std::getline(lines, text));
    const auto object = nlohmann::json::parse(text);
    const auto wire = object["transaction"].get<std::string>();
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
    // large enough; it is cut to the real size after decoding.
    std::vector<std::uint8_t> tx(wire.size());
    std::size_t size = 0;
    // With a null end pointer, libsodium fails unless the whole text is consumed, so trailing
    // characters would show here.
    ASSERT_EQ(sodium_base642bin(tx.data(), tx.size(), wire.data(), wire.size(), nullptr, &size,
                                nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    tx.resize(size);
    // Read from the input message, not from the signed output, so the signature is checked against
    // the bytes the caller asked to have signed.
    const auto message = std::get<SolanaMessage>(
        ReadSolanaMessageBase64(cases[static_cast<std::size_t>(i)]["message"].get<std::string>()));
    const auto& signers = cases[static_cast<std::size_t>(i)]["signers"];
    // Every required signer has an entry, including those whose key is missing.
    ASSERT_EQ(object["signatures"].size(), signers.size());
    for (std::size_t s = 0; s < signers.size(); ++s) {
      const std::string signature = object["signatures"][signers[s].get<std::string>()];
      // The wire form starts with the signature count, one byte for counts below 128, followed by
      // slots of 64 bytes. Slot 0 therefore starts at byte 1 and slot 1 at byte 65.
      const std::uint8_t* slot = tx.data() + 1 + 64 * s;
      if (signers[s] == v["ourAddress"]) {
        // Signers come first in a Solana message's account list, in the order of their signatures,
        // so accounts[s] is the public key for slot s.
        EXPECT_EQ(crypto_sign_verify_detached(slot, message.bytes.data(), message.bytes.size(),
                                              message.accounts[s].data()),
                  0);
        // The JSON member must hold the same 64 bytes as the slot, in Base58.
        const SecureString text = Base58Encode(std::span(slot, 64));
        EXPECT_EQ(signature, std::string(text.begin(), text.end()));
      } else {
        // A signer without a key here is still listed, with an empty text in place of a signature.
        EXPECT_EQ(signature, "");
      }
    }
  }
}

TEST(BatchTest, RefusesSolanaLines) {
  const auto v = SolanaCases();
  const auto keys = std::get<RecoveredKeys>(
      ReadRecoveredKeys("Wallet,Chain,Address,Sk\nw,solana," + v["ourAddress"].get<std::string>() +
                        "," + SolanaKeyText(v["ourSeed"]) + "\n"));
  const auto& cases = v["cases"];
  // Line 1 pays dest in SOL, which every --to list here names.
  const std::string good = SolanaLine(cases[0]) + "\n";
  const std::string dest = cases[0]["transfers"][0]["to"];
  struct Case {
    std::string line2;
    std::vector<std::string> to;
    const char* says;
  };
  // AAAA is valid Base64 but decodes to three zero bytes, which do not form a message. A lookup
  // table is refused because the accounts it adds are stored on chain and cannot be read from the
  // message.
  const Case kCases[] = {
      {R"({"chain":"solana","message":")" + v["v0WithLookupTable"].get<std::string>() + "\"}",
       {},
       "查找表"},
      {R"({"chain":"solana","message":"AAAA"})", {}, "Solana 消息无效"},
      {R"({"chain":"solana"})", {}, "message"},
      {SolanaLine(cases[3]), {dest}, "不在 --to"},  // pays a token account not pinned
      {SolanaLine(cases[6]), {dest}, "程序调用"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line2);
    // As in the EVM refusals, the text is a temporary, and only the reason is used after this
    // call.
    const auto prepared = PrepareBatch(good + c.line2 + "\n", keys, {c.to});
    ASSERT_TRUE(IsRefused(prepared));
    const std::string& reason = std::get<Refused>(prepared).reason;
    EXPECT_TRUE(reason.starts_with("第 2 行：")) << reason;
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  }
  // A priority fee (Compute Budget instructions) is no program call: taken
  // under --to.
  EXPECT_FALSE(IsRefused(PrepareBatch(good + SolanaLine(cases[5]), keys, {{dest}})));
  // No signer of ours.
  const auto stranger = std::get<RecoveredKeys>(ReadRecoveredKeys("Wallet,Chain,Address,Sk\n"));
  // A key file with just its header is read without a refusal and gives no keys; the batch is
  // refused only when its line finds no signer.
  EXPECT_TRUE(IsRefused(PrepareBatch(good, stranger, {})));
}

}  // namespace
}  // namespace kestrune::signing
