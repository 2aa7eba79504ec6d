// The Tron reader: TronWeb objects (data/tron_vectors.json, made by
// tron_vectors/make_vectors.mjs) read from raw_data_hex and cross-checked
// with raw_data and txID; every way the three can disagree refuses; the
// protobuf reader takes one byte text for one transaction only.
#include "tron/tron_transaction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/hex.h"
#include "common/sha256.h"
#include "tron/protobuf_reader.h"
#include "tron/tron_address.h"
#include "tron/tronweb_transaction.h"

namespace kestrune::signing {
namespace {

using Json = nlohmann::ordered_json;

Json TronVectors() {
  std::ifstream in(std::string(KESTRUNE_SIGNING_TESTDATA_DIR) + "/tron_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// Sets raw_data_hex to bytes and txID to their SHA-256, so that only the
// bytes themselves can be at fault.
void SetRaw(Json& tx, const std::vector<std::uint8_t>& bytes) {
  tx["raw_data_hex"] = HexEncode(bytes);
  tx["txID"] = HexEncode(Sha256(bytes));
}

std::vector<std::uint8_t> RawOf(const Json& tx) {
  return HexDecode(tx["raw_data_hex"].get<std::string>()).value();
}

TEST(TronTransactionTest, ReadsTronWebObjects) {
  const Json vectors = TronVectors();
  // Fixes the count, so that an empty or shortened list can't pass by never entering the loop.
  ASSERT_EQ(vectors["vectors"].size(), 4u);
  for (const Json& v : vectors["vectors"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const auto read = ReadTronWebTransaction(v["tx"]);
    ASSERT_FALSE(IsRefused(read)) << std::get<Refused>(read).reason;
    const TronTransaction& tx = std::get<TronTransaction>(read);
    EXPECT_EQ(HexEncode(tx.txId), v["tx"]["txID"].get<std::string>());
    EXPECT_EQ(TronAddressText(tx.owner), v["owner"].get<std::string>());
    EXPECT_EQ(tx.expiration, v["tx"]["raw_data"]["expiration"].get<std::uint64_t>());
    // An invalid key gives nothing, which never equals an address, so this fails for a bad key as
    // well as for a wrong owner.
    EXPECT_EQ(TronAddressOfKey(HexDecode<SecureBytes>(v["key"].get<std::string>()).value()),
              tx.owner);
  }
}

TEST(TronTransactionTest, RawDataInOtherSpellingsStillMatches) {
  Json tx = TronVectors()["vectors"][1]["tx"];  // TRC-20 transfer
  Json& value = tx["raw_data"]["contract"][0]["parameter"]["value"];
  // TronWeb's visible form (Base58Check), upper-case hex, an explicit zero.
  value["owner_address"] = TronVectors()["vectors"][1]["owner"];
  // Eight hex digits are the four selector bytes; only they are rewritten in upper case, and the
  // arguments stay as they were.
  value["data"] = "A9059CBB" + value["data"].get<std::string>().substr(8);
  // Zero is the protobuf default and is normally left out of the bytes, so an explicit 0 here must
  // match an absent field.
  value["call_value"] = 0;
  for (char& c : tx["txID"].get_ref<std::string&>()) c = static_cast<char>(std::toupper(c));
  // An empty array counts as unsigned; an array with an entry is refused in the next test.
  tx["signature"] = Json::array();
  const auto read = ReadTronWebTransaction(tx);
  EXPECT_FALSE(IsRefused(read)) << std::get<Refused>(read).reason;
}

TEST(TronTransactionTest, RefusesWhatDoesNotAgree) {
  const Json base = TronVectors()["vectors"][0]["tx"];  // TRX transfer
  // The written return type matters: without -> Json& the lambda would return a copy and the cases
  // would change nothing.
  const auto value = [](Json& tx) -> Json& {
    return tx["raw_data"]["contract"][0]["parameter"]["value"];
  };
  const struct {
    const char* name;
    std::function<void(Json&)> change;
    const char* reason;  // found in the refusal
  } cases[] = {
      {"raw_data shows another amount", [&](Json& tx) { value(tx)["amount"] = 7654321; },
       "raw_data 与 raw_data_hex 不一致"},
      {"raw_data shows another recipient",
       [&](Json& tx) { value(tx)["to_address"] = value(tx)["owner_address"]; },
       "raw_data 与 raw_data_hex 不一致"},
      {"raw_data hides the fee limit", [&](Json& tx) { tx["raw_data"]["fee_limit"] = 1; },
       "raw_data 与 raw_data_hex 不一致"},
      {"raw_data has a member not checked", [&](Json& tx) { value(tx)["memo"] = "x"; },
       "raw_data 与 raw_data_hex 不一致"},
      {"raw_data amount as a string", [&](Json& tx) { value(tx)["amount"] = "1234567"; },
       "raw_data 与 raw_data_hex 不一致"},
      {"raw_data names another contract type",
       [&](Json& tx) { tx["raw_data"]["contract"][0]["type"] = "TriggerSmartContract"; },
       "raw_data 与 raw_data_hex 不一致"},
      {"wrong txID", [](Json& tx) { tx["txID"] = std::string(64, '0'); }, "txID 不是"},
      {"no raw_data_hex", [](Json& tx) { tx.erase("raw_data_hex"); }, "缺少"},
      {"raw_data_hex not hex", [](Json& tx) { tx["raw_data_hex"] = "0g"; }, "不是十六进制"},
      {"already signed", [](Json& tx) { tx["signature"] = Json::array({"00"}); }, "signature"},
      {"bytes with an unknown field",
       [](Json& tx) {
         auto raw = RawOf(tx);
         // The key 19 << 3 | 0 = 152 needs two bytes: 0x98 holds the low seven bits (24) with the
         // continuation bit, and 0x01 adds 128.
         raw.insert(raw.end(), {0x98, 0x01, 0x01});  // field 19, varint 1
         SetRaw(tx, raw);
       },
       "未知字段"},
      {"bytes with a second contract",
       [](Json& tx) {
         auto raw = RawOf(tx);
         ProtobufReader reader(raw);
         ProtobufField f;
         // f.bytes points into raw, so the field is copied out first: growing raw may move its
         // storage and leave the view dangling.
         std::vector<std::uint8_t> copy;
         while (reader.Next(f)) {
           if (f.number != 11) continue;
           // 0x5a is 11 << 3 | 2, the contract field as length-delimited. From 128 on, the length
           // would need a second varint byte.
           copy = {0x5a, static_cast<std::uint8_t>(f.bytes.size())};  // under 128 bytes
           copy.insert(copy.end(), f.bytes.begin(), f.bytes.end());
         }
         raw.insert(raw.end(), copy.begin(), copy.end());
         SetRaw(tx, raw);
       },
       "字段重复"},
      {"bytes cut short",
       [](Json& tx) {
         auto raw = RawOf(tx);
         raw.resize(raw.size() / 2);
         SetRaw(tx, raw);
       },
       "格式错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json tx = base;
    c.change(tx);
    const auto read = ReadTronWebTransaction(tx);
    ASSERT_TRUE(IsRefused(read));
    EXPECT_NE(std::get<Refused>(read).reason.find(c.reason), std::string::npos)
        << std::get<Refused>(read).reason;
  }
}

// A Transaction.raw with one TransferContract whose value is given.
std::vector<std::uint8_t> TransferRaw(const std::vector<std::uint8_t>& value,
                                      const std::string& typeUrl) {
  // Built from the inside out, because each level needs the finished size of the one within: type
  // URL and value form the Any, type 1 and the Any form the contract, and the contract becomes
  // field 11. Each length is written as one byte, so each level must stay below 128 bytes.
  std::vector<std::uint8_t> any = {0x0a, static_cast<std::uint8_t>(typeUrl.size())};
  any.insert(any.end(), typeUrl.begin(), typeUrl.end());
  any.push_back(0x12);
  any.push_back(static_cast<std::uint8_t>(value.size()));
  any.insert(any.end(), value.begin(), value.end());
  std::vector<std::uint8_t> contract = {0x08, 0x01, 0x12, static_cast<std::uint8_t>(any.size())};
  contract.insert(contract.end(), any.begin(), any.end());
  // Only the contract is set. The first case below is taken, so the reader doesn't insist on an
  // expiration, a timestamp or a reference block.
  std::vector<std::uint8_t> raw = {0x5a, static_cast<std::uint8_t>(contract.size())};
  raw.insert(raw.end(), contract.begin(), contract.end());
  return raw;
}

std::vector<std::uint8_t> AddressField(std::uint8_t key, std::uint8_t first) {
  std::vector<std::uint8_t> f = {key, 21, first};
  // 23 bytes in all: key, length 21, the prefix byte and twenty bytes of 0x11.
  f.resize(23, 0x11);
  return f;
}

TEST(TronTransactionTest, ContractsTheReaderTakesOrRefuses) {
  const std::string url = TronTypeUrl(TronContractType::kTransfer);
  // Joins encoded fields into one TransferContract. The amounts use key 0x18, field 3 as a varint,
  // so {0x18, 0x05} is 5 sun.
  const auto value = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  // 0x0a is field 1, the owner, and 0x12 is field 2, the recipient, both length-delimited.
  const auto owner = AddressField(0x0a, 0x41), to = AddressField(0x12, 0x41);
  // The negative amount is nine bytes 0xff and a 0x01, the varint for 2^64 - 1, which is -1 as a
  // signed 64-bit number. The varint is well formed, so the refusal has to come from the amount's
  // range. The last case has field 8 and no contract at all.
  const struct {
    const char* name;
    std::vector<std::uint8_t> raw;
    bool taken;
  } cases[] = {
      {"transfer", TransferRaw(value({owner, to, {0x18, 0x05}}), url), true},
      {"no amount (zero)", TransferRaw(value({owner, to}), url), true},
      {"no recipient", TransferRaw(value({owner, {0x18, 0x05}}), url), false},
      {"address without 0x41", TransferRaw(value({owner, AddressField(0x12, 0xa0)}), url), false},
      {"negative amount",
       TransferRaw(
           value({owner, to, {0x18, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}}),
           url),
       false},
      {"type_url of another contract",
       TransferRaw(value({owner, to}), TronTypeUrl(TronContractType::kTriggerSmartContract)),
       false},
      {"no contract", {0x40, 0x01}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls the byte reader directly, so neither raw_data nor txID plays a part in the result.
    EXPECT_EQ(!IsRefused(ReadTronTransaction(c.raw)), c.taken);
  }
}

TEST(TronTransactionTest, ProtobufReaderIsStrict) {
  // Worked varint: 0x96 0x01 is 22 + (1 << 7) = 150. A tenth byte carries bit 63 alone, so 0x01
  // fits and 0x02 would set bit 64. 0x81 0x00 is 1 written in two bytes, refused because 0x01 says
  // the same. 0x09 is field 1 with wire type 1, which the reader doesn't take.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"varint and bytes", {0x08, 0x96, 0x01, 0x12, 0x02, 0xab, 0xcd}, true},
      {"largest varint", {0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, true},
      {"varint past 64 bits",
       {0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02},
       false},
      {"eleven-byte varint",
       {0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
       false},
      {"varint not in its shortest form", {0x08, 0x81, 0x00}, false},
      {"varint cut short", {0x08, 0x96}, false},
      {"length past the end", {0x12, 0x03, 0xab, 0xcd}, false},
      {"fixed64 wire type", {0x09, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"field number 0", {0x00, 0x01}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProtobufReader reader(c.bytes);
    ProtobufField field;
    // Next returns false both at the end and on bad input, so the loop runs dry first and ok()
    // then tells the two apart.
    while (reader.Next(field)) {
    }
    EXPECT_EQ(reader.ok(), c.ok);
  }
}

}  // namespace
}  // namespace kestrune::signing
