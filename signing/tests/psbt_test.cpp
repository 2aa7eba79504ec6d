// PSBTs made by @scure/btc-signer (data/btc_vectors.json, from
// btc_vectors/make_vectors.mjs): read and reviewed as that library reads
// them, signed through the batch into the very transactions it signs
// them into (RFC 6979 makes both the same bytes), written back unchanged
// where nothing was signed; and the refusals.
#include "bitcoin/psbt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/batch.h"
#include "bitcoin/btc_review.h"
#include "bitcoin/btc_transaction.h"
#include "common/hex.h"

namespace kestrune::signing {
namespace {

// Compares PSBT reading, review and signing with the results stored in a JSON vector file. The
// cases are read straight through the PSBT reader and reviewer, and also joined into one batch
// that goes through PrepareBatch and SignBatch. Keys come from the same JSON, turned into the text
// of a recovered-key file. Malformed input is made by editing a good case, so a refusal can be put
// down to the edit. Several checks address cases by position, so the order of the cases in the
// JSON matters.
nlohmann::json Vectors() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/btc_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// Writes the vectors' keys as recovered-key CSV and parses that, so the tests look keys up through
// the real reader. A refused file makes std::get throw, which fails the calling test.
RecoveredKeys FixtureKeys(const nlohmann::json& v) {
  std::string text = "Wallet,Chain,Address,Sk\n";
  for (const auto& k : v["keys"]) {
    text += "w," + k["chain"].get<std::string>() + "," + k["address"].get<std::string>() + "," +
            k["wif"].get<std::string>() + "\n";
  }
  return std::get<RecoveredKeys>(ReadRecoveredKeys(text));
}

// ordered_json keeps chain ahead of psbt as written here. No newline is added; callers that join
// lines put it in themselves.
std::string Line(const std::string& chain, const std::string& psbt) {
  return nlohmann::ordered_json{{"chain", chain}, {"psbt", psbt}}.dump();
}

TEST(PsbtTest, ReviewsWhatTheLibraryReads) {
  const auto v = Vectors();
  const RecoveredKeys keys = FixtureKeys(v);
  for (const auto& c : v["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const std::string chain = c["chain"];
    const auto psbt = ReadPsbtBase64(c["psbt"].get<std::string>());
    ASSERT_FALSE(IsRefused(psbt)) << std::get<Refused>(psbt).reason;
    // Read then written back: the same text, pair for pair.
    EXPECT_EQ(PsbtBase64(WritePsbt(std::get<Psbt>(psbt))), c["psbt"].get<std::string>());

    // The key family and the network have to name the same chain, because addresses are looked up
    // within one family. A tag other than btc--1 is taken as the test network here.
    const KeyFamily family = chain == "btc--1" ? KeyFamily::kBitcoin : KeyFamily::kBitcoinTestnet;
    const auto reviewed =
        ReviewPsbt(std::get<Psbt>(psbt), chain == "btc--1" ? BtcNetwork::kMain : BtcNetwork::kTest,
                   [&](std::string_view a) { return keys.Find(family, a) != nullptr; });
    ASSERT_FALSE(IsRefused(reviewed)) << std::get<Refused>(reviewed).reason;
    const BtcReview& r = std::get<BtcReview>(reviewed);
    EXPECT_EQ(r.txid, c["unsignedTxid"].get<std::string>());
    // Amounts are compared as decimal text, the form the vectors hold them in.
    EXPECT_EQ(std::to_string(r.feeSats), c["fee"].get<std::string>());
    ASSERT_EQ(r.inputs.size(), c["inputs"].size());
    for (std::size_t i = 0; i < r.inputs.size(); ++i) {
      EXPECT_EQ(r.inputs[i].address, c["inputs"][i]["address"].get<std::string>()) << i;
      EXPECT_EQ(std::to_string(r.inputs[i].sats), c["inputs"][i]["sats"].get<std::string>()) << i;
      // An input counts as ours exactly when the library produced a witness for it, so the
      // vectors' empty witnesses mark the foreign inputs.
      EXPECT_EQ(r.inputs[i].ours, !c["witnesses"][i].empty()) << i;
    }
    ASSERT_EQ(r.outputs.size(), c["outputs"].size());
    for (std::size_t i = 0; i < r.outputs.size(); ++i) {
      const std::string address = c["outputs"][i]["address"];
      EXPECT_EQ(r.outputs[i].address, address) << i;
      EXPECT_EQ(std::to_string(r.outputs[i].sats), c["outputs"][i]["sats"].get<std::string>());
      // Change is decided by the address alone: an output is change when the wallet holds a key
      // for it in the same family.
      EXPECT_EQ(r.outputs[i].change, keys.Find(family, address) != nullptr) << address;
    }
  }
  EXPECT_EQ(BtcOfSats(0), "0");
  EXPECT_EQ(BtcOfSats(1), "0.00000001");
  // 2,100,000,000,000,000 sats divided by 100,000,000 is 21,000,000, shown without a decimal point
  // or trailing zeros, while 1 sat keeps all eight places.
  EXPECT_EQ(BtcOfSats(2'100'000'000'000'000), "21000000");
}

TEST(PsbtTest, SignsIntoTheLibrarysTransactions) {
  const auto v = Vectors();
  const RecoveredKeys keys = FixtureKeys(v);
  std::string batch;
  // Cases of both networks may share one batch, since each line carries its own chain tag. Output
  // line n is later paired with case n, so the order must be kept.
  for (const auto& c : v["cases"]) batch += Line(c["chain"], c["psbt"]) + "\n";
  const auto prepared = PrepareBatch(batch, keys, {});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const BatchReview review = std::get<PreparedBatch>(prepared).review();
  // The witness-only input of ours is signed, with a warning; the foreign
  // input is left, with one.
  EXPECT_EQ(review.lines[1].bitcoin().warnings.size(), 1u);
  EXPECT_TRUE(review.lines[1].bitcoin().inputs[1].witnessOnly);
  EXPECT_EQ(review.lines[2].bitcoin().warnings.size(), 1u);
  EXPECT_NE(BatchReviewText(review).find("找零（本钱包地址）"), std::string::npos);

  const auto out = SignBatch(std::get<PreparedBatch>(prepared));
  ASSERT_FALSE(IsRefused(out)) << std::get<Refused>(out).reason;
  std::istringstream lines(std::get<std::string>(out));
  for (const auto& c : v["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::string text;
    ASSERT_TRUE(std::getline(lines, text));
    const auto object = nlohmann::json::parse(text);
    // The empty default lets a line without a finished transaction be compared with an empty tx in
    // the vectors, instead of throwing on the absent field.
    EXPECT_EQ(object.value("tx", ""), c["tx"].get<std::string>());
    EXPECT_EQ(object.value("txid", ""), c["txid"].get<std::string>());
    const auto signedPsbt = ReadPsbtBase64(object["psbt"].get<std::string>());
    ASSERT_FALSE(IsRefused(signedPsbt)) << std::get<Refused>(signedPsbt).reason;
    const auto unsignedPsbt = std::get<Psbt>(ReadPsbtBase64(c["psbt"].get<std::string>()));
    const Psbt& p = std::get<Psbt>(signedPsbt);
    for (std::size_t i = 0; i < p.inputs.size(); ++i) {
      // An input with no final witness yields an empty list here, which is what the vectors hold
      // for an input that is not ours.
      std::vector<std::string> witness;
      for (const BtcBytes& item :
           p.inputs[i].finalScriptWitness.value_or(std::vector<BtcBytes>{})) {
        witness.push_back(HexEncode(item));
      }
      EXPECT_EQ(witness, c["witnesses"][i].get<std::vector<std::string>>()) << i;
      if (witness.empty()) {  // not ours: every pair as it came
        EXPECT_EQ(p.inputs[i].pairs.size(), unsignedPsbt.inputs[i].pairs.size()) << i;
      }
    }
    // The signed PSBT must also survive a read and a write unchanged, so its output is already in
    // the form the writer gives.
    EXPECT_EQ(PsbtBase64(WritePsbt(p)), object["psbt"].get<std::string>());
    // Signing works on the input maps; the number of global pairs stays as it was.
    EXPECT_EQ(p.global.size(), unsignedPsbt.global.size());
  }
}

TEST(PsbtTest, RefusesMalformedAndInconsistentPsbts) {
  const auto v = Vectors();
  const RecoveredKeys keys = FixtureKeys(v);
  const std::string good = Line("btc--1", v["cases"][0]["psbt"]) + "\n";
  for (const auto& r : v["refusals"]) {
    SCOPED_TRACE(r["name"].get<std::string>());
    const auto prepared = PrepareBatch(good + Line("btc--1", r["psbt"]), keys, {});
    ASSERT_TRUE(IsRefused(prepared));
    const std::string& reason = std::get<Refused>(prepared).reason;
    EXPECT_TRUE(reason.starts_with("第 2 行：")) << reason;
    EXPECT_NE(reason.find(r["reason"].get<std::string>()), std::string::npos) << reason;
  }
  const std::string psbt = v["cases"][0]["psbt"];
  struct Case {
    std::string line;
    // Payee addresses passed on to PrepareBatch; an empty list pins no payee.
    std::vector<std::string> to;
    // A piece of the expected reason, so a line refused for some other cause still fails the test.
    const char* says;
  };
  // The first case drops one character, which leaves a base64 text whose length is no multiple of
  // four. The third is valid but for a tx field it should not bring along.
  const Case kCases[] = {
      {Line("btc--1", psbt.substr(0, psbt.size() - 1)), {}, "base64"},
      {R"({"chain":"btc--1"})", {}, "缺少 psbt"},
      {R"({"chain":"btc--1","psbt":")" + psbt + R"(","tx":"00"})", {}, "已带有 tx"},
      // Our key on the other network: none of the inputs is ours there.
      {Line("btc--3", psbt), {}, "没有本钱包要签名的输入"},
      // The payment of case 0 goes to an address outside --to; change is fine.
      {Line("btc--1", psbt), {"bc1qt8qmp62s3rq94tekqurdcmyz8slqvaedhy7ghX"}, "不在 --to"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const auto prepared = PrepareBatch(c.line, keys, {c.to});
    ASSERT_TRUE(IsRefused(prepared));
    EXPECT_NE(std::get<Refused>(prepared).reason.find(c.says), std::string::npos)
        << std::get<Refused>(prepared).reason;
  }
  // The same payee pinned, in upper case as QR codes write Bech32: taken.
  EXPECT_FALSE(IsRefused(
      PrepareBatch(Line("btc--1", psbt), keys, {{"BC1QT8QMP62S3RQ94TEKQURDCMYZ8SLQVAEDHY7GHG"}})));
}

// Pairs added to a good PSBT: a key of the wrong size is refused; proprietary
// pairs are carried through signing untouched, with a warning.
TEST(PsbtTest, KeySizesAndProprietaryPairs) {
  const auto v = Vectors();
  const RecoveredKeys keys = FixtureKeys(v);
  const auto& c = v["cases"][0];
  const Psbt good = std::get<Psbt>(ReadPsbtBase64(c["psbt"].get<std::string>()));
  enum Where { kGlobal, kInput, kOutput };
  // Works on a fresh copy of the good PSBT at each call, so a case differs from it by exactly one
  // pair. The first byte of the key is the type, and the value 01 02 is the same everywhere.
  const auto with = [&](Where where, BtcBytes key) {
    Psbt p = good;
    auto& pairs = where == kGlobal  ? p.global
                  : where == kInput ? p.inputs[0].pairs
                                    : p.outputs[0].pairs;
    pairs.push_back({std::move(key), {0x01, 0x02}});
    return PsbtBase64(WritePsbt(p));
  };
  // Both sizes include the type byte. The xpub key has 77 bytes after it where 78 are needed, and
  // the partial signature key has 32 where a compressed public key takes 33.
  BtcBytes xpub(78, 0x01), pubkey32(33, 0x02);
  xpub[0] = 0x01;
  pubkey32[0] = 0x02;  // a partial signature keyed by 32 bytes, not a public key
  // FD 00 01 is a CompactSize holding 0x0100, little-endian, so it is a key type of 256. The
  // sighash type is keyed by its type byte alone, so one more byte there is already too much.
  const std::pair<std::string, const char*> kWrongSizes[] = {
      {with(kGlobal, xpub), "global xpub of 77 bytes"},
      {with(kInput, pubkey32), "partial signature key"},
      {with(kInput, {0x03, 0x00}), "sighash type with key data"},
      {with(kOutput, {0x02}), "output derivation without its public key"},
      {with(kGlobal, {0xFD, 0x00, 0x01}), "a key type beyond one byte"},
  };
  for (const auto& [psbt, what] : kWrongSizes) {
    const auto read = ReadPsbtBase64(psbt);
    EXPECT_TRUE(IsRefused(read)) << what;
  }

  Psbt withProprietary = good;
  for (auto* pairs : {&withProprietary.global, &withProprietary.inputs[0].pairs,
                      &withProprietary.outputs[0].pairs}) {
    // The key is the type, a length of 3 and the prefix "kes". The same key may stand in all three
    // maps because keys need to be unique only within one map.
    pairs->push_back({{kPsbtProprietary, 0x03, 'k', 'e', 's'}, {0xAA}});
  }
  const std::string batch = Line("btc--1", PsbtBase64(WritePsbt(withProprietary)));
  const auto prepared = PrepareBatch(batch, keys, {});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const auto warnings = std::get<PreparedBatch>(prepared).LineReview(0).bitcoin().warnings;
  // The three pairs, one in each map, are gathered into a single warning that gives their number.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("3 个专有字段"), std::string::npos) << warnings[0];
  const auto out = SignBatch(std::get<PreparedBatch>(prepared));
  ASSERT_FALSE(IsRefused(out));
  const auto object = nlohmann::json::parse(std::get<std::string>(out));
  // The transaction equals that of the case without the added pairs, so they have no influence on
  // what is signed.
  EXPECT_EQ(object["tx"].get<std::string>(), c["tx"].get<std::string>());
  const Psbt signedPsbt = std::get<Psbt>(ReadPsbtBase64(object["psbt"].get<std::string>()));
  // The count comes from reading the signed PSBT again, which shows that the pairs were written
  // out and not just held in memory.
  EXPECT_EQ(signedPsbt.proprietaryPairs, 3u);
  EXPECT_EQ(signedPsbt.inputs[0].pairs.front().key, good.inputs[0].pairs.front().key)
      << "the kept pairs stay in their order";
}

TEST(PsbtTest, TransactionReaderTakesOnlyCanonicalForms) {
  // A one-input, one-output transaction, then each flaw.
  const std::string input = "01" + std::string(64, 'a') + "00000000" + "00" + "ffffffff";
  // One output: the amount e8 03 in little-endian is 0x03e8, or 1000 sats, followed by a script of
  // length 1 holding the byte 51.
  const std::string output = "01" + std::string("e803000000000000") + "0151";
  const std::string legacy = "02000000" + input + output + "00000000";
  ASSERT_TRUE(ReadBtcTransaction(HexDecode(legacy).value()));
  // input.substr(2) cuts off the count byte so another can take its place: fd0100 is the number 1
  // in three bytes, and ff with eight ff bytes is 2^64 - 1 inputs. In the no-input case the count
  // 00 and the output count 01 are the same bytes as a segwit marker and flag.
  const std::pair<std::string, const char*> kFlaws[] = {
      {"02000000" + input + output + "0000000000", "a byte after the lock time"},
      {"02000000" + input + output + "000000", "a short lock time"},
      {"020000000001" + input + output + "00" + "00000000", "segwit marker, no witness"},
      {"020000000002" + input + output + "0100" + "00000000", "segwit flag other than 1"},
      {"02000000fd0100" + input.substr(2) + output + "00000000", "a CompactSize not shortest"},
      {"0200000000" + output + "00000000", "no input"},
      {"02000000" + input + "00" + "00000000", "no output"},
      {"02000000ff" + std::string(16, 'f') + input.substr(2) + output + "00000000",
       "an input count beyond the bytes"},
  };
  for (const auto& [hex, what] : kFlaws) {
    EXPECT_FALSE(ReadBtcTransaction(HexDecode(hex).value())) << what;
  }
  // The same transaction with marker 00, flag 01 and, before the lock time, a witness of one item
  // that is the single byte ab.
  const std::string segwit = "020000000001" + input + output + "0101ab" + "00000000";
  const auto tx = ReadBtcTransaction(HexDecode(segwit).value());
  ASSERT_TRUE(tx);
  EXPECT_EQ(HexEncode(WriteBtcTransaction(*tx, true)), segwit);
  EXPECT_EQ(HexEncode(WriteBtcTransaction(*tx, false)), legacy);
  // The id is hashed over the form without witness, so it equals the double hash of the legacy
  // bytes. Both sides are in hash order, not the reversed order used for display.
  EXPECT_EQ(BtcTxid(*tx), DoubleSha256(HexDecode(legacy).value()));
}

}  // namespace
}  // namespace kestrune::signing
