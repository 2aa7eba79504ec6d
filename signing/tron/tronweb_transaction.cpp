/*
 * Checks a TronWeb object against its own signed bytes and returns the transaction decoded from
 * those bytes. ReadTronWebTransaction decodes raw_data_hex, then builds two JSON values: the given
 * raw_data normalized by NormalizedObject, and the one TronRawDataJson writes from the decoded
 * transaction. They must be equal, so both sides have to keep to the same form: lower-case hex,
 * addresses in hex, zero and empty members left out. A field added to the decoder needs a place in
 * both the member tables and TronRawDataJson.
 */
#include "tron/tronweb_transaction.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "common/hex.h"
#include "tron/tron_address.h"

namespace kestrune::signing {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// How one member of raw_data is compared.
enum class Kind { kInteger, kHex, kAddress, kText, kContracts, kParameter, kValue };

struct Member {
  const char* name;
  Kind kind;
};

// The tables list the accepted names at each level, and a name outside them refuses the object.
constexpr Member kRawMembers[] = {{"ref_block_bytes", Kind::kHex},
                                  {"ref_block_num", Kind::kInteger},
                                  {"ref_block_hash", Kind::kHex},
                                  {"expiration", Kind::kInteger},
                                  {"data", Kind::kHex},
                                  {"contract", Kind::kContracts},
                                  {"timestamp", Kind::kInteger},
                                  {"fee_limit", Kind::kInteger}};
constexpr Member kContractMembers[] = {
    {"type", Kind::kText}, {"parameter", Kind::kParameter}, {"Permission_id", Kind::kInteger}};
constexpr Member kParameterMembers[] = {{"type_url", Kind::kText}, {"value", Kind::kValue}};
// Shared by both contract types. A non-empty to_address in a contract call passes here but fails
// the later comparison, since TronRawDataJson writes contract_address for that type.
constexpr Member kValueMembers[] = {
    {"owner_address", Kind::kAddress},    {"to_address", Kind::kAddress},
    {"contract_address", Kind::kAddress}, {"amount", Kind::kInteger},
    {"call_value", Kind::kInteger},       {"data", Kind::kHex}};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Declared ahead because it and Normalized call each other, one level of nesting at a time.
template <std::size_t N>
std::optional<Json> NormalizedObject(const OrderedJson& given, const Member (&members)[N]);

// Returns given in the one form TronRawDataJson writes, or nothing when it
// cannot be read as kind. Zero and empty values come back null: protobuf
// does not carry them, so absent and zero are the same transaction.
std::optional<Json> Normalized(const OrderedJson& given, Kind kind) {
  switch (kind) {
    case Kind::kInteger:
      if (given.is_number_unsigned()) {
        const auto v = given.get<std::uint64_t>();
        return v == 0 ? Json() : Json(v);
      }
      // A number held as signed passes if it is zero; negative numbers and floating-point ones are
      // refused.
      if (given.is_number_integer() && given.get<std::int64_t>() == 0) return Json();
      return std::nullopt;
    case Kind::kHex: {
      if (!given.is_string()) return std::nullopt;
      const auto& text = given.get_ref<const std::string&>();
      // Decoded just to prove the text is hex; the comparison is made on the lower-cased text, so
      // "AB" and "ab" agree.
      if (!HexDecode(text)) return std::nullopt;
      return text.empty() ? Json() : Json(Lower(text));
    }
    case Kind::kAddress: {
      if (!given.is_string()) return std::nullopt;
      const auto& text = given.get_ref<const std::string&>();
      // An address that parses is rewritten as hex. Other hex text is passed on as it is, whatever
      // its length, and is left to fail the comparison with the decoded address.
      if (const auto address = ParseTronAddress(text)) return Json(HexEncode(*address));
      if (!HexDecode(text)) return std::nullopt;
      return text.empty() ? Json() : Json(Lower(text));
    }
    case Kind::kText:
      if (!given.is_string()) return std::nullopt;
      return Json(given.get<std::string>());
    case Kind::kContracts: {
      if (!given.is_array()) return std::nullopt;
      // Order and count are kept, so a list of two contracts, or an empty one, differs from the
      // one-element array it is compared with.
      Json out = Json::array();
      for (const OrderedJson& c : given) {
        auto n = NormalizedObject(c, kContractMembers);
        if (!n) return std::nullopt;
        out.push_back(std::move(*n));
      }
      return out;
    }
    case Kind::kParameter:
      return NormalizedObject(given, kParameterMembers);
    case Kind::kValue:
      return NormalizedObject(given, kValueMembers);
  }
  return std::nullopt;
}

template <std::size_t N>
std::optional<Json> NormalizedObject(const OrderedJson& given, const Member (&members)[N]) {
  if (!given.is_object()) return std::nullopt;
  Json out = Json::object();
  for (auto it = given.begin(); it != given.end(); ++it) {
    const std::string& name = it.key();
    const Member* member = std::find_if(std::begin(members), std::end(members),
                                        [&](const Member& m) { return name == m.name; });
    // Refused even when the value is zero or empty, because nothing in the bytes could be compared
    // with it.
    if (member == std::end(members)) return std::nullopt;
    auto n = Normalized(it.value(), member->kind);
    if (!n) return std::nullopt;
    // A null result is left out, so "fee_limit": 0 and no fee_limit give the same object. A null
    // in the input is different: no kind accepts it, and it is refused above.
    if (!n->is_null()) out[name] = std::move(*n);
  }
  return out;
}

// The pointer refers into object and is valid while that object is unchanged. Null covers both an
// absent member and one that is not a string.
const std::string* StringMember(const OrderedJson& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// Members may be put in any order, since Json sorts its keys and key order does not affect the
// comparison.
Json TronRawDataJson(const TronTransaction& tx) {
  Json raw = Json::object();
  const auto putHex = [](Json& object, const char* name, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) object[name] = HexEncode(bytes);
  };
  const auto putInteger = [](Json& object, const char* name, std::uint64_t v) {
    if (v != 0) object[name] = v;
  };
  putHex(raw, "ref_block_bytes", tx.refBlockBytes);
  putInteger(raw, "ref_block_num", tx.refBlockNum);
  putHex(raw, "ref_block_hash", tx.refBlockHash);
  putInteger(raw, "expiration", tx.expiration);
  putHex(raw, "data", tx.memo);
  putInteger(raw, "timestamp", tx.timestamp);
  putInteger(raw, "fee_limit", tx.feeLimit);

  const bool transfer = tx.type == TronContractType::kTransfer;
  Json value = Json::object();
  value["owner_address"] = HexEncode(tx.owner);
  // tx.to and tx.amount serve both contract types, so their JSON names depend on the type: 5 sun
  // is "amount": 5 in a transfer and "call_value": 5 in a call.
  value[transfer ? "to_address" : "contract_address"] = HexEncode(tx.to);
  putInteger(value, transfer ? "amount" : "call_value", tx.amount);
  putHex(value, "data", tx.callData);
  Json contract = Json::object();
  contract["type"] = transfer ? "TransferContract" : "TriggerSmartContract";
  contract["parameter"] = Json{{"type_url", TronTypeUrl(tx.type)}, {"value", value}};
  putInteger(contract, "Permission_id", tx.permissionId);
  raw["contract"] = Json::array({contract});
  return raw;
}

Outcome<TronTransaction> ReadTronWebTransaction(const OrderedJson& object) {
  if (!object.is_object()) return Refused{"tx 不是 TronWeb 交易对象"};
  const std::string* txId = StringMember(object, "txID");
  const std::string* hex = StringMember(object, "raw_data_hex");
  const auto rawData = object.find("raw_data");
  if (!txId || !hex || rawData == object.end()) {
    return Refused{"tx 缺少 txID、raw_data 或 raw_data_hex 字段"};
  }
  // An absent signature or an empty array counts as unsigned; anything else, null included, is
  // refused.
  if (const auto sig = object.find("signature");
      sig != object.end() && !(sig->is_array() && sig->empty())) {
    return Refused{"tx 已带有 signature 字段"};
  }
  const auto bytes = HexDecode(*hex);
  if (!bytes || bytes->empty()) return Refused{"raw_data_hex 不是十六进制字节"};
  auto read = ReadTronTransaction(*bytes);
  if (IsRefused(read)) return read;
  // Refers into read, so read must stay in place until the last check and is returned unchanged
  // after it.
  const TronTransaction& tx = std::get<TronTransaction>(read);
  const auto shown = NormalizedObject(*rawData, kRawMembers);
  // Equality covers the whole tree, so a member missing from raw_data is caught as well as one
  // that differs.
  if (!shown || *shown != TronRawDataJson(tx)) {
    return Refused{"raw_data 与 raw_data_hex 不一致，拒绝签名"};
  }
  // Needs no format check of its own: text of the wrong length or not in hex cannot equal the
  // encoded hash.
  if (Lower(*txId) != HexEncode(tx.txId)) {
    return Refused{"txID 不是 raw_data_hex 的 SHA-256，拒绝签名"};
  }
  return read;
}

}  // namespace kestrune::signing
